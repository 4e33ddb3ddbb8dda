// End-to-end harness: runs a program in a pseudo-terminal and reads its
// screen back through a real terminal emulator (libvterm).
//
// A session starts the program at once, in a terminal of the given size whose
// slave side is the program's controlling terminal and (unless redirected)
// its standard input, output and error. Everything the program writes to the
// terminal is fed to libvterm as it arrives; the screen is read cell by cell.
// Nothing is read in the background: output is taken in while one of the
// waiting calls (WaitFor*, WaitExit, Pump) runs, so read the screen after a
// wait that tells you the state you expect is there.
//
// Typical use:
//   PtyOptions o;
//   o.program = InstallerImage();
//   o.cwd = MakeTempDir("install");
//   PtySession s(o);
//   ASSERT_TRUE(s.WaitForText("Press any key"));
//   s.Type("\r");
//   ASSERT_TRUE(s.WaitForRow(0, "TERMS"));
//   EXPECT_EQ(s.Cell(2, 0).cp437, 218);
//   s.Type(keys::kF10);
//   auto end = s.WaitExit();
//   EXPECT_TRUE(end.exited);
//   EXPECT_EQ(end.code, 0);
//
// Waits are bounded: every wait returns false (or an Exit with exited false)
// when its timeout passes, so a wrong screen fails the test instead of hanging
// it. The destructor kills a program that is still running (SIGKILL).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wm::test {

// Byte sequences an xterm sends for the keys the installer knows; Type them.
namespace keys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEsc = "\x1b";  // wait for the lone-Esc timeout before the next key
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kIns = "\x1b[2~";
inline constexpr std::string_view kDel = "\x1b[3~";
inline constexpr std::string_view kPgUp = "\x1b[5~";
inline constexpr std::string_view kPgDn = "\x1b[6~";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kF10 = "\x1b[21~";
// Esc told apart from what follows without a pause (the installer accepts
// this form from terminals and key files alike).
inline constexpr std::string_view kEscNow = "\x1b[27u";
}  // namespace keys

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// One cell of the emulated screen as the program drew it.
struct ScreenCell {
    uint32_t ch = ' ';   // Unicode code point; a cell never written reads as a blank
    int cp437 = 0x20;    // the code page 437 byte with that glyph, -1 when there is none
    Rgb fg, bg;          // colours as displayed (palette indices resolved)
    int fgIndex = -1;    // palette index when the colour was given as one, else -1
    int bgIndex = -1;
    bool fgDefault = true;  // the terminal's default colour (no colour set)
    bool bgDefault = true;
    bool bold = false, underline = false, reverse = false, blink = false;
};

struct PtyOptions {
    std::string program;            // path of the executable
    std::vector<std::string> args;  // argv[1] onwards; argv[0] is program
    std::string cwd;                // working directory; empty: the test's own
    // The environment is the test's own with TERM=xterm-256color and
    // LANG=C.UTF-8 set and LC_ALL, LC_CTYPE, COLORTERM and NO_COLOR removed;
    // then each entry here is set (a value) or removed (nullopt).
    std::map<std::string, std::optional<std::string>> env;
    int rows = 25, cols = 80;
    // Redirections of the program's standard streams (empty: the terminal).
    std::string stdinFile;   // keys from a file: a scripted run
    std::string stdoutFile;  // created or truncated
    std::string stderrFile;  // created or truncated
};

class PtySession {
public:
    explicit PtySession(const PtyOptions& options);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // False when the terminal or the process could not be made; Error() says why.
    // A program that cannot be executed is started all the same and ends with
    // exit code 127 (126 when cwd cannot be entered).
    bool Started() const;
    const std::string& Error() const;
    pid_t Pid() const;

    // ---- Input ----
    void Type(std::string_view bytes);
    // New terminal size; the program gets SIGWINCH.
    void Resize(int rows, int cols);

    // ---- Waiting (each takes in output while it waits) ----
    // Until done() holds; false on timeout. done() is checked before waiting.
    bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000);
    bool WaitForText(std::string_view text, int timeoutMs = 10000);  // anywhere on screen
    bool WaitForRow(int row, std::string_view text, int timeoutMs = 10000);  // contained in the row
    // Until no output arrived for quietMs; false when output went on past timeoutMs.
    bool WaitQuiet(int quietMs = 200, int timeoutMs = 10000);
    // Takes in whatever arrives during ms milliseconds.
    void Pump(int ms);

    // ---- The screen ----
    int Rows() const;
    int Cols() const;
    ScreenCell Cell(int row, int col) const;
    std::string RowText(int row) const;  // UTF-8, trailing blanks removed
    std::string ScreenText() const;      // every row, joined by '\n'
    int CursorRow() const;
    int CursorCol() const;
    bool CursorVisible() const;
    int Bells() const;  // BEL characters seen so far

    // ---- The process ----
    struct Exit {
        bool exited = false;  // false: still running when the wait ended
        int code = -1;        // exit status when it exited normally
        int signal = 0;       // the signal that ended it, else 0
    };
    // Waits for the end of the program and takes in all its output.
    Exit WaitExit(int timeoutMs = 10000);
    bool Running();
    void Kill(int signal);

    // Every byte the program wrote to the terminal, in order.
    const std::string& Received() const;
    // The terminal's modes now (after the end: as the program left them),
    // and as they were before it started: compare them with SameModes to see
    // the terminal restored.
    termios Modes() const;
    const termios& ModesAtStart() const;
    // Writes one 'q' through the emulator (not the program) at the cursor and
    // returns that cell: it shows the colours, attributes and character set
    // (a DEC line-drawing set left active shows it as a line) that the next
    // program would draw with. It changes the screen: use it last.
    ScreenCell PenProbe();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Every flag, control character and speed equal in both.
bool SameModes(const termios& a, const termios& b);

}  // namespace wm::test
