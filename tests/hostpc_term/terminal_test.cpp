// The terminal side end to end: the host PC in a pseudo-terminal, its screen
// read back through a terminal emulator cell by cell.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness/paths.h"
#include "support/pty_session.h"
#include "display/cp437.h"
#include "hostpc_term/terminfo_fixture.h"

namespace wm::test {
namespace {

PtyOptions Probe(std::vector<std::string> args) {
    PtyOptions o;
    o.program = TERM_PROBE;
    o.args = std::move(args);
    o.cwd = MakeTempDir("term");
    return o;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The probe's pattern: cell i of rows 0-23 holds character i, attribute i * 37.
uint8_t PatternChar(int row, int col) { return uint8_t(row * 80 + col); }
uint8_t PatternAttr(int row, int col) { return uint8_t((row * 80 + col) * 37); }

// Waits until the whole pattern page is drawn (its last row and the cursor
// placed after it).
bool WaitForPattern(PtySession& s, const char* equipmentLine) {
    return s.WaitFor([&] {
        return s.RowText(24) == equipmentLine && s.CursorRow() == 12 && s.CursorCol() == 40;
    });
}

// Checks every cell of the pattern rows (the first `rows` of them); reports
// the first few that differ.
void ExpectPattern(const PtySession& s, const std::function<std::string(const ScreenCell&, uint8_t, uint8_t)>& wrong,
                   int rows = 24) {
    int failures = 0;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < 80; ++col) {
            std::string why = wrong(s.Cell(row, col), PatternChar(row, col), PatternAttr(row, col));
            if (!why.empty() && ++failures <= 10) {
                ADD_FAILURE() << "cell " << row << "," << col << " (char " << int(PatternChar(row, col))
                              << ", attribute " << int(PatternAttr(row, col)) << "): " << why;
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// The PC palette and the terminal's colour numbers, written out here once
// more so the test does not take them from the code it tests.
const Rgb kPc[16] = {{0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
                     {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
                     {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                     {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};
const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint32_t Glyph(uint8_t ch) { return ch == 0 ? ' ' : Cp437ToUnicode(ch); }

TEST(TerminalScreen, TrueColourCellsRoundTripExactly) {
    PtyOptions o = Probe({"pattern", "0607"});
    o.env["COLORTERM"] = "truecolor";
    o.stdoutFile = o.cwd + "/stdout";
    PtySession s(o);
    ASSERT_TRUE(s.Started()) << s.Error();
    ASSERT_TRUE(WaitForPattern(s, "equipment=0020 mode=3")) << s.ScreenText();
    ExpectPattern(s, [](const ScreenCell& c, uint8_t ch, uint8_t attr) -> std::string {
        if (c.ch != Glyph(ch)) return "glyph " + std::to_string(c.ch);
        if (c.cp437 != (ch == 0 ? 0x20 : ch)) return "code page byte " + std::to_string(c.cp437);
        if (!(c.fg == kPc[attr & 15]) || c.fgIndex != -1) return "foreground";
        if (!(c.bg == kPc[(attr >> 4) & 7]) || c.bgIndex != -1) return "background";
        if (c.blink != ((attr & 0x80) != 0)) return "blink";
        if (c.bold || c.underline || c.reverse) return "extra attributes";
        return "";
    });
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(s.Bells(), 1);
    s.Type("x");
    PtySession::Exit e = s.WaitExit();
    EXPECT_TRUE(e.exited);
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(ReadWholeFile(o.stdoutFile), "");  // the screen went to the terminal only
    EXPECT_EQ(s.Received().find("\x1b[?1049h"), std::string::npos);  // main screen, not the alternate
}

TEST(TerminalScreen, SixteenColoursByTheTerminalsNumbers) {
    PtySession s(Probe({"pattern", "0607"}));
    ASSERT_TRUE(WaitForPattern(s, "equipment=0020 mode=3")) << s.ScreenText();
    ExpectPattern(s, [](const ScreenCell& c, uint8_t ch, uint8_t attr) -> std::string {
        if (c.ch != Glyph(ch)) return "glyph " + std::to_string(c.ch);
        if (c.fgIndex != kAnsi[attr & 7] + (attr & 8)) return "foreground " + std::to_string(c.fgIndex);
        if (c.bgIndex != kAnsi[(attr >> 4) & 7]) return "background " + std::to_string(c.bgIndex);
        if (c.blink != ((attr & 0x80) != 0)) return "blink";
        if (c.bold) return "bold";
        return "";
    });
}

TEST(TerminalScreen, MonochromeWhenNoColour) {
    PtyOptions o = Probe({"pattern", "0B0D"});
    o.env["NO_COLOR"] = "1";
    o.env["COLORTERM"] = "truecolor";
    PtySession s(o);
    ASSERT_TRUE(WaitForPattern(s, "equipment=0030 mode=7")) << s.ScreenText();
    ExpectPattern(s, [](const ScreenCell& c, uint8_t ch, uint8_t attr) -> std::string {
        bool hidden = (attr & 0x77) == 0, reverse = (attr & 0x77) == 0x70;
        if (c.ch != (hidden ? ' ' : Glyph(ch))) return "glyph " + std::to_string(c.ch);
        if (!c.fgDefault || !c.bgDefault) return "a colour";
        if (c.bold != ((attr & 8) != 0)) return "bold";
        if (c.reverse != reverse) return "reverse";
        if (c.underline != (!reverse && (attr & 7) == 1)) return "underline";
        if (c.blink != ((attr & 0x80) != 0)) return "blink";
        return "";
    });
    EXPECT_TRUE(s.CursorVisible());
}

TEST(TerminalScreen, WithoutUtf8LinesAreDecLineDrawingAndTheRestAscii) {
    // The DEC special graphics set as the emulator shows it (libvterm takes
    // the slanted forms for less and greater than or equal).
    const std::map<char, uint32_t> dec = {
        {'`', 0x25C6}, {'a', 0x2592}, {'f', 0x00B0}, {'g', 0x00B1}, {'j', 0x2518}, {'k', 0x2510},
        {'l', 0x250C}, {'m', 0x2514}, {'n', 0x253C}, {'q', 0x2500}, {'t', 0x251C}, {'u', 0x2524},
        {'v', 0x2534}, {'w', 0x252C}, {'x', 0x2502}, {'y', 0x2A7D}, {'z', 0x2A7E}, {'{', 0x03C0},
        {'}', 0x00A3}, {'~', 0x00B7}};
    PtyOptions o = Probe({"pattern", "0607"});
    o.env["LANG"] = "C";
    PtySession s(o);
    ASSERT_TRUE(WaitForPattern(s, "equipment=0020 mode=3")) << s.ScreenText();
    ExpectPattern(s, [&](const ScreenCell& c, uint8_t ch, uint8_t) -> std::string {
        char d = Cp437Dec(ch);
        uint32_t want = d != 0 ? dec.at(d) : uint32_t(Cp437Ascii(ch));
        return c.ch == want ? "" : "glyph " + std::to_string(c.ch) + " for " + std::to_string(want);
    });
    // Spot checks against the table itself: single and double lines as lines.
    EXPECT_EQ(s.Cell(2, 36).ch, 0x2500u);  // 196 (cell 196)
    EXPECT_EQ(s.Cell(2, 45).ch, 0x2500u);  // 205, a double line
    EXPECT_EQ(s.Cell(2, 19).ch, 0x2502u);  // 179
    EXPECT_EQ(s.Cell(1, 50).ch, uint32_t('e'));  // 130
    for (unsigned char b : s.Received()) ASSERT_LT(b, 0x80) << "a byte that is no ASCII";
    s.Type("x");
    EXPECT_EQ(s.WaitExit().code, 0);
    EXPECT_EQ(s.PenProbe().ch, uint32_t('q'));  // the ASCII set is back
}

// 80 x 24, the usual default of emulators: asked to grow to 80 x 25 (the
// emulator here does not, so the test grows it), the screen meanwhile in
// the 24 rows: rows 0 to 22 as they are, and row 24, which holds the
// equipment line, on the last row in place of row 23. Keys work at once;
// grown, all 25 rows, and the size put back at the end.
TEST(TerminalScreen, At80x24TheScreenIsFoldedUntilTheTerminalGrows) {
    PtyOptions o = Probe({"pattern", "0607"});
    o.rows = 24;
    PtySession s(o);
    const auto sixteen = [](const ScreenCell& c, uint8_t ch, uint8_t attr) -> std::string {
        return c.ch == Glyph(ch) && c.fgIndex == kAnsi[attr & 7] + (attr & 8) && c.bgIndex == kAnsi[(attr >> 4) & 7]
                   ? ""
                   : "not drawn";
    };
    ASSERT_TRUE(s.WaitFor([&] { return s.RowText(23) == "equipment=0020 mode=3" && s.CursorRow() == 12; }))
        << s.ScreenText();
    EXPECT_NE(s.Received().find("\x1b[8;25;80t"), std::string::npos) << "the grow request";
    ExpectPattern(s, sixteen, 23);
    EXPECT_EQ(s.CursorCol(), 40);
    EXPECT_EQ(s.Cell(23, 0).fgIndex, 7);
    EXPECT_EQ(s.Cell(23, 0).bgIndex, 0);
    s.Resize(25, 80);
    ASSERT_TRUE(s.WaitForRow(24, "equipment=0020 mode=3")) << s.ScreenText();
    ASSERT_TRUE(s.WaitQuiet());
    ExpectPattern(s, sixteen);
    s.Type("x");
    const PtySession::Exit e = s.WaitExit();
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.code, 0);
    const std::string& sent = s.Received();
    const std::string putBack = "\x1b[8;24;80t";
    ASSERT_GE(sent.size(), putBack.size());
    EXPECT_EQ(sent.substr(sent.size() - putBack.size()), putBack) << "the size put back last";
}

// Smaller than 80 x 24: the message says what is needed and how to get it;
// a key typed while it stands is discarded, so the screen, once drawn,
// waits for a key typed after it.
TEST(TerminalScreen, TooSmallATerminalShowsTheMessageAndDiscardsKeys) {
    PtyOptions o = Probe({"pattern", "0607"});
    o.rows = 20;
    PtySession s(o);
    ASSERT_TRUE(s.WaitForRow(0, "Please enlarge the terminal to 80 x 25")) << s.ScreenText();
    const std::vector<std::string> message = {
        "Please enlarge the terminal to 80 x 25",
        "It is 80 x 20; at least 80 x 24 is needed.",
        "Make the window larger or its font smaller,",
        "or run  tmux resize-window -x 80 -y 25  (in tmux)",
        "or  resize -s 25 80  (in xterm, before starting).",
        "Keys typed meanwhile are ignored. Ctrl+C leaves.",
    };
    for (size_t row = 0; row < message.size(); ++row) EXPECT_EQ(s.RowText(int(row)), message[row]) << row;
    EXPECT_EQ(s.RowText(int(message.size())), "");
    s.Type("x");
    s.Pump(300);
    EXPECT_TRUE(s.Running()) << "the key was acted on unseen";
    s.Resize(24, 80);
    ASSERT_TRUE(s.WaitForRow(23, "equipment=0020 mode=3")) << s.ScreenText();
    s.Pump(300);
    EXPECT_TRUE(s.Running()) << "the key typed under the message was acted on later";
    s.Type("y");
    const PtySession::Exit e = s.WaitExit();
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.code, 0);
}

TEST(TerminalScreen, ContinueAfterAStopRepaintsEverything) {
    PtySession s(Probe({"pattern", "0607"}));
    ASSERT_TRUE(WaitForPattern(s, "equipment=0020 mode=3"));
    size_t before = s.Received().size();
    s.Kill(SIGSTOP);
    s.Kill(SIGCONT);
    ASSERT_TRUE(s.WaitFor([&] { return s.Received().find("\x1b[2J", before) != std::string::npos; }));
    ASSERT_TRUE(WaitForPattern(s, "equipment=0020 mode=3"));
    EXPECT_GT(s.Received().size() - before, 2000u);  // every cell again
}

// The process's state letter in /proc ('T' stopped), or '?' when unknown.
char ProcessState(pid_t pid) {
    const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '?';
}

// The one child of a process, or 0.
pid_t ChildOf(pid_t pid) {
    const std::string p = std::to_string(pid);
    std::istringstream children(ReadWholeFile("/proc/" + p + "/task/" + p + "/children"));
    pid_t child = 0;
    children >> child;
    return child;
}

// A stop from outside (kill -TSTP) under a shell with job control, where a
// stop really stops: the terminal is given back first (colours and
// character set reset, the cursor shown below the screen, where the shell's
// lines go); after fg, the modes are raw again and every cell drawn anew.
TEST(TerminalScreen, AStopFromOutsideGivesTheTerminalBackUntilContinued) {
    PtyOptions o = Probe({"--norc", "--noprofile", "--noediting", "-i"});
    o.program = "/bin/bash";
    o.env["PS1"] = "$ ";
    o.rows = 30;
    PtySession s(o);
    ASSERT_TRUE(s.WaitForRow(0, "$")) << s.ScreenText();
    s.Type(std::string(TERM_PROBE) + " pattern 0900\r");
    ASSERT_TRUE(WaitForPattern(s, "equipment=0020 mode=3")) << s.ScreenText();
    ASSERT_TRUE(s.WaitQuiet());
    const termios raw = s.Modes();
    const pid_t probe = ChildOf(s.Pid());
    ASSERT_GT(probe, 0);
    ASSERT_EQ(kill(probe, SIGTSTP), 0);
    ASSERT_TRUE(s.WaitFor([&] { return ProcessState(probe) == 'T'; })) << "not stopped";
    // Below the screen: an empty row where the cursor was left, the shell's
    // report (two rows: the probe's path is long) and its prompt.
    ASSERT_TRUE(s.WaitFor([&] { return s.RowText(28) == "$"; })) << s.ScreenText();
    EXPECT_EQ(s.RowText(24), "equipment=0020 mode=3");  // the screen stays above
    EXPECT_EQ(s.RowText(25), "");
    EXPECT_EQ(s.RowText(26).rfind("[1]+  Stopped", 0), 0u) << s.RowText(26);
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(s.CursorRow(), 28);
    for (int col : {0, 1}) {  // the shell's prompt in the terminal's own pen
        const ScreenCell c = s.Cell(28, col);
        EXPECT_TRUE(c.fgDefault && c.bgDefault && !c.bold && !c.reverse && !c.blink) << col;
    }
    const size_t before = s.Received().size();
    s.Type("fg\r");
    ASSERT_TRUE(s.WaitFor([&] { return s.Received().find("\x1b[2J", before) != std::string::npos; }));
    ASSERT_TRUE(WaitForPattern(s, "equipment=0020 mode=3"));
    ASSERT_TRUE(s.WaitQuiet());
    EXPECT_TRUE(SameModes(s.Modes(), raw));
    EXPECT_FALSE(s.CursorVisible());
    ExpectPattern(s, [](const ScreenCell& c, uint8_t ch, uint8_t attr) -> std::string {
        return c.ch == Glyph(ch) && c.fgIndex == kAnsi[attr & 7] + (attr & 8) ? "" : "not drawn";
    });
    for (int row = 25; row < 30; ++row) EXPECT_EQ(s.RowText(row), "") << row;
    s.Type("x");
    ASSERT_TRUE(s.WaitFor([&] { return ChildOf(s.Pid()) == 0; })) << "the probe did not end";
    s.Type("exit\r");
    EXPECT_TRUE(s.WaitExit().exited);
}

TEST(TerminalScreen, CursorHiddenByTheHiddenShapes) {
    for (const char* shape : {"0900", "2607"}) {
        PtySession s(Probe({"pattern", shape}));
        ASSERT_TRUE(WaitForPattern(s, "equipment=0020 mode=3")) << shape;
        EXPECT_FALSE(s.CursorVisible()) << shape;
    }
}

TEST(TerminalScreen, ProgressBarGrowsWhileWorking) {
    PtySession s(Probe({"bar"}));
    // Part of the bar is seen before all of it: it was presented while the
    // program worked, not only when it waited for a key.
    EXPECT_TRUE(s.WaitFor([&] {
        return s.RowText(9) == "working" && s.Cell(10, 0).bgIndex == 7 && s.Cell(10, 79).bgIndex != 7;
    }));
    ASSERT_TRUE(s.WaitForRow(9, "done"));
    for (int col = 0; col < 80; ++col) EXPECT_EQ(s.Cell(10, col).bgIndex, 7) << col;
    EXPECT_FALSE(s.CursorVisible());
}

// On a terminal taller than the screen, so that nothing scrolls: after a
// signal the cursor stands below the 25 rows, where the shell's prompt goes;
// Ctrl+C, typed or sent, leaves a line saying so on the last row.
TEST(TerminalRestore, ModesColoursAndCursorBackOnExitAndSignals) {
    struct Case {
        const char* what;
        int signal;   // 0: ends by a key
        bool typed;   // Ctrl+C typed rather than the signal sent
    } cases[] = {{"exit", 0, false},      {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false},
                 {"SIGQUIT", SIGQUIT, false}, {"SIGINT", SIGINT, false}, {"Ctrl+C", SIGINT, true}};
    for (const Case& c : cases) {
        PtyOptions o = Probe({"pattern", "0900"});
        o.env["COLORTERM"] = "truecolor";
        o.rows = 30;
        PtySession s(o);
        ASSERT_TRUE(WaitForPattern(s, "equipment=0020 mode=3")) << c.what;
        termios raw = s.Modes();
        EXPECT_EQ(raw.c_lflag & (ECHO | ICANON), 0u) << c.what;
        EXPECT_EQ(raw.c_lflag & ISIG, tcflag_t(ISIG)) << c.what << ": the interrupt character alone signals";
        EXPECT_FALSE(s.CursorVisible()) << c.what;
        if (c.signal == 0) {
            s.Type("x");
        } else if (c.typed) {
            s.Type("\x03");
        } else {
            s.Kill(c.signal);
        }
        PtySession::Exit e = s.WaitExit();
        ASSERT_TRUE(e.exited) << c.what;
        EXPECT_EQ(e.signal, c.signal) << c.what;  // the signal's own default action in the end
        if (c.signal == 0) {
            EXPECT_EQ(e.code, 0);
        }
        EXPECT_TRUE(SameModes(s.Modes(), s.ModesAtStart())) << c.what;
        EXPECT_TRUE(s.CursorVisible()) << c.what;
        EXPECT_EQ(s.CursorRow(), c.signal == 0 ? 12 : 25) << c.what;  // normal end: where the BIOS cursor stands
        EXPECT_EQ(s.CursorCol(), c.signal == 0 ? 40 : 0) << c.what;
        EXPECT_EQ(s.RowText(24), c.signal == SIGINT ? "Installation interrupted." : "equipment=0020 mode=3") << c.what;
        EXPECT_EQ(s.Cell(0, 1).cp437, 1) << c.what;  // the last screen stays
        ScreenCell pen = s.PenProbe();
        EXPECT_EQ(pen.ch, uint32_t('q')) << c.what;
        EXPECT_TRUE(pen.fgDefault && pen.bgDefault) << c.what;
        EXPECT_FALSE(pen.bold || pen.blink || pen.reverse || pen.underline) << c.what;
    }
}

struct KeyCase {
    std::string bytes;
    std::string shown;  // the probe's "last=" value: a character, or 0 and the scan code
};

// The key table of the installer as an xterm sends it, and a few spellings of
// the other terminal families.
const std::vector<KeyCase> kTypedKeys = {
    {"\x1bOP", "0:59"},   {"\x1bOQ", "0:60"},   {"\x1bOR", "0:61"},   {"\x1bOS", "0:62"},
    {"\x1b[15~", "0:63"}, {"\x1b[17~", "0:64"}, {"\x1b[18~", "0:65"}, {"\x1b[19~", "0:66"},
    {"\x1b[20~", "0:67"}, {"\x1b[21~", "0:68"}, {"\x1b[H", "0:71"},   {"\x1b[A", "0:72"},
    {"\x1b[5~", "0:73"},  {"\x1b[D", "0:75"},   {"\x1b[C", "0:77"},   {"\x1b[F", "0:79"},
    {"\x1b[B", "0:80"},   {"\x1b[6~", "0:81"},  {"\x1b[2~", "0:82"},  {"\x1b[3~", "0:83"},
    {"\x7f", "8"},        {"\r", "13"},         {"\x0e", "14"},       {"\x19", "25"},
    {"\x1a", "26"},       {"\x1c", "28"},       {"\x1b", "27"},
    {"\x1bx", "0:45"},    {"\xc3\xa9", "130"},  {"\x1b[[A", "0:59"},  {"\x1b[7~", "0:71"},
    {"\x1b[4~", "0:79"},  {"\x1bOB", "0:80"},   {"\x1b[99~a", "97"},  {"A", "65"},
};

TEST(TerminalKeys, EachKeyReadBackThroughTheTerminal) {
    PtySession s(Probe({"keys", std::to_string(kTypedKeys.size())}));
    ASSERT_TRUE(s.WaitForRow(0, "keys ready"));
    ASSERT_TRUE(s.WaitQuiet());
    int n = 0;
    for (const KeyCase& k : kTypedKeys) {
        size_t before = s.Received().size();
        s.Type(k.bytes);
        std::string want = "count=" + std::to_string(++n) + " last=" + k.shown;
        ASSERT_TRUE(s.WaitForRow(1, want))
            << "typed " << k.shown << ": " << s.RowText(1);
        ASSERT_TRUE(s.WaitQuiet(100));
        // Only the changed cells of row 1 were sent, not the screen.
        EXPECT_LT(s.Received().size() - before, 120u) << k.shown;
    }
    PtySession::Exit e = s.WaitExit();
    EXPECT_EQ(e.code, 0);
    EXPECT_TRUE(SameModes(s.Modes(), s.ModesAtStart()));
}

TEST(TerminalKeys, ScriptedKeysFromAFileThenEndOfInput) {
    PtyOptions o = Probe({"keys", "10"});
    o.stdinFile = o.cwd + "/keys.txt";
    // F10, x, Esc written out, Alt+A, Enter with a DOS line end, e acute.
    WriteFile(o.stdinFile, "\x1b[21~x\x1b[27u\x1b" "A\r\n\xc3\xa9");
    PtySession s(o);
    PtySession::Exit e = s.WaitExit();
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.code, 200);
    // Discarding type-ahead left the script alone: all six keys were read.
    // The closing line stands below the screen, whose last row it took: on
    // this terminal of 25 rows the screen moved up one row.
    EXPECT_EQ(s.RowText(0), "count=6 last=130");
    EXPECT_EQ(s.RowText(23), "Input ended; installation stopped.");
    EXPECT_EQ(s.CursorRow(), 24);
    EXPECT_EQ(s.CursorCol(), 0);
    EXPECT_TRUE(SameModes(s.Modes(), s.ModesAtStart()));
    EXPECT_TRUE(s.CursorVisible());
}

TEST(TerminalConsole, LinesBeforeAnyScreenAppearAtTheTerminalsCursor) {
    PtyOptions o = Probe({});
    o.program = "/bin/sh";
    o.args = {"-c", std::string("printf 'before\\r\\n'; exec ") + TERM_PROBE + " console"};
    PtySession s(o);
    PtySession::Exit e = s.WaitExit();
    EXPECT_EQ(e.code, 200);
    EXPECT_EQ(s.RowText(0), "before");
    EXPECT_EQ(s.RowText(1), "Console line one");
    EXPECT_EQ(s.RowText(2), "Second line");
    EXPECT_EQ(s.CursorRow(), 2);
    EXPECT_EQ(s.CursorCol(), 11);
    EXPECT_EQ(s.Received().find("\x1b[2J"), std::string::npos);  // nothing cleared
    EXPECT_TRUE(SameModes(s.Modes(), s.ModesAtStart()));
}

// The probe with no terminal at all: no input, its output into files.
PtyOptions ProbeWithoutTerminal(std::vector<std::string> args) {
    PtyOptions o = Probe(std::move(args));
    o.stdinFile = "/dev/null";
    o.stdoutFile = o.cwd + "/stdout";
    o.stderrFile = o.cwd + "/stderr";
    return o;
}

TEST(TerminalConsole, WithoutATerminalTheLinesGoToStandardError) {
    const PtyOptions o = ProbeWithoutTerminal({"console"});
    PtySession s(o);
    EXPECT_EQ(s.WaitExit().code, 200);
    EXPECT_EQ(s.Received(), "");  // the terminal is left alone
    EXPECT_EQ(ReadWholeFile(o.stdoutFile), "");
    EXPECT_EQ(ReadWholeFile(o.stderrFile), "Console line one\nSecond line");
}

// A drawn screen without a terminal: all 25 rows on standard error, LF line
// ends, the bar (painted in attribute only) shown as full blocks, then the
// closing line.
TEST(TerminalConsole, WithoutATerminalTheWholeLastScreenGoesToStandardError) {
    const PtyOptions o = ProbeWithoutTerminal({"bar"});
    PtySession s(o);
    EXPECT_EQ(s.WaitExit(20000).code, 200);
    EXPECT_EQ(s.Received(), "");
    std::string want;
    for (int row = 0; row < 25; ++row) {
        if (row == 9) want += "doneing";  // "done" written over "working"
        if (row == 10)
            for (int col = 0; col < 80; ++col) want += "\u2588";
        want += "\n";
    }
    want += "Input ended; installation stopped.\n";
    EXPECT_EQ(ReadWholeFile(o.stderrFile), want);
}

// A terminal that cannot place the cursor (TERM=dumb, or an entry without
// cup) is drawn on as if there were none: not one escape sequence, the keys
// still read from it, its bell still rung, the last screen as text on
// standard error (here the terminal too) at the end. An entry with cup is
// drawn on as usual.
TEST(TerminalConsole, WithoutCursorAddressingTheLastScreenIsPrintedAsText) {
    const std::string terminfo = MakeTempDir("terminfo");
    WriteTermInfo(terminfo, "nocup", TermInfoEntry(kTermInfoLegacy, TermInfoStrings(-1)));
    WriteTermInfo(terminfo, "withcup", TermInfoEntry(kTermInfoLegacy, TermInfoStrings(0)));
    struct Case {
        const char* term;
        bool drawn;
    } cases[] = {{"dumb", false}, {"nocup", false}, {"withcup", true}};
    for (const Case& c : cases) {
        PtyOptions o = Probe({"pattern", "0607"});
        o.env["TERM"] = c.term;
        o.env["TERMINFO"] = terminfo;
        o.env["NO_COLOR"] = "1";  // the same equipment line whatever the name
        o.rows = 30;
        PtySession s(o);
        if (c.drawn) {
            ASSERT_TRUE(WaitForPattern(s, "equipment=0030 mode=7")) << c.term;
        } else {
            s.Pump(300);
            EXPECT_EQ(s.Received(), "\a") << c.term << ": something but the bell before the end";
        }
        s.Type("x");
        const PtySession::Exit e = s.WaitExit();
        ASSERT_TRUE(e.exited) << c.term;
        EXPECT_EQ(e.code, 0) << c.term;
        EXPECT_EQ(s.Received().find('\x1b') == std::string::npos, !c.drawn) << c.term;
        if (c.drawn) continue;
        // 25 lines, then the cursor on the row below.
        EXPECT_EQ(s.RowText(24), "equipment=0030 mode=7") << c.term;
        EXPECT_EQ(s.CursorRow(), 25) << c.term;
        EXPECT_EQ(s.CursorCol(), 0) << c.term;
        for (int col = 1; col < 32; ++col) EXPECT_EQ(s.Cell(0, col).cp437, col) << c.term << " " << col;
        EXPECT_TRUE(SameModes(s.Modes(), s.ModesAtStart())) << c.term;
    }
}

TEST(TerminalConsole, InstallerRefusingAParameterPrintsAnOrdinaryLine) {
    PtyOptions o = Probe({});
    o.program = "/bin/sh";
    o.args = {"-c", "printf 'prompt$ '; exec \"$0\" /Q", InstallerImage()};
    PtySession s(o);
    PtySession::Exit e = s.WaitExit();
    EXPECT_EQ(e.code, 200);
    EXPECT_EQ(s.RowText(0), "prompt$ No parameters are applicable");
    EXPECT_EQ(s.RowText(1), "");
    EXPECT_EQ(s.CursorRow(), 1);
    EXPECT_EQ(s.CursorCol(), 0);
    EXPECT_TRUE(SameModes(s.Modes(), s.ModesAtStart()));
}

}  // namespace
}  // namespace wm::test
