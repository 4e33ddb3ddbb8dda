// After the end: what DOS's command interpreter would have done next, made
// possible in the user's shell. DOS keeps the current directory and the
// typed-ahead keys when a program ends, so its command interpreter reads
// them next and starts the newly installed product; after an upgrade the
// user types the product's command there. A POSIX shell keeps neither, and
// the product's program is WM.EXE, on no PATH. So the host offers the shell
// a command that starts the installed program when the user presses Enter:
// the program itself when it is a host program, a DOS program through
// dosbox on PATH, else a plain line saying what to run. Offered means typed
// into the terminal's input (TIOCSTI) without the Enter, so the user sees it
// at the prompt and decides; where typed input is refused (Linux with
// dev.tty.legacy_tiocsti=0 and no CAP_SYS_ADMIN, or WM_TYPEAHEAD=print) it
// is printed, safe to paste. Nothing is ever run for the user.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "hostshell/host_shell.h"

#include "driver/driver.h"
#include "hostpc/host_dos_exec.h"
#include "hostpc/host_dos_paths.h"
#include "hostpc/host_term_output.h"
#include "hostshell/host_commands.h"
#include "pc/keyboard.h"

namespace wm::host {

namespace {

constexpr char kOfferLead[] = "To start Wendmoor: ";
// "cd", the folder and the program as shell words (a byte takes up to four
// characters), the arguments, the words between.
constexpr size_t kCommandMax = 8 * kHostPathMax + 128;
char gCommand[kCommandMax];
size_t gLength;
const char* gProductCommand = nullptr;

// The characters the ring still holds, up to the first Enter: printable
// ASCII only (an extended key has none; control characters are dropped).
size_t RingText(const uint8_t* bda, char (&out)[17]) {
    uint16_t head = wm::GetLe16(bda + kBdaKeyHead);
    const uint16_t tail = wm::GetLe16(bda + kBdaKeyTail);
    size_t n = 0;
    for (int slot = 0; slot < 16 && head != tail; ++slot) {
        if (!wm::IsKeySlot(head)) break;
        const uint8_t ch = bda[head];
        head = wm::NextKeySlot(head);
        if (ch == '\r') break;
        if (ch >= ' ' && ch < 127) out[n++] = char(ch);
    }
    out[n] = 0;
    return n;
}

void Put(const char* s, size_t len) {
    if (gLength + len >= kCommandMax) len = kCommandMax - 1 - gLength;
    memcpy(gCommand + gLength, s, len);
    gLength += len;
    gCommand[gLength] = 0;
}
void Put(const char* s) { Put(s, strlen(s)); }

bool IsControl(uint8_t c) { return c < ' ' || c == 127; }

// A word for a POSIX shell, whatever it holds: single-quoted; with a control
// character (which must never be typed: a line end would run the command)
// the word is made by printf from octal escapes instead.
void PutWord(const char* text) {
    bool control = false;
    for (const char* p = text; *p != 0; ++p) control = control || IsControl(uint8_t(*p));
    Put(control ? "\"$(printf '" : "'");
    for (const char* p = text; *p != 0; ++p) {
        const uint8_t c = uint8_t(*p);
        if (c == '\'') {
            Put("'\\''");
        } else if (control && (c == '\\' || c == '%')) {
            const char twice[] = {char(c), char(c)};
            Put(c == '%' ? "%%" : twice, 2);
        } else if (IsControl(c)) {
            const char octal[] = {'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)), char('0' + (c & 7))};
            Put(octal, 4);
        } else {
            Put(p, 1);
        }
    }
    Put(control ? "')\"" : "'");
}

// Text for a printed line: control characters shown as "?".
void PutPlain(const char* text) {
    for (const char* p = text; *p != 0; ++p) Put(IsControl(uint8_t(*p)) ? "?" : p, 1);
}

// The host file of a program as COMMAND.COM finds it.
bool FindCommandHost(HostPc& pc, const char* program, char (&host)[kHostPathMax]) {
    char file[kDosPathMax + 5];
    return FindCommandFile(pc, program, file) && pc.HostPath(file, host, sizeof host) == 0;
}

// The start command for the keys into gCommand: true when it is a command
// to offer, false when it is a line to print instead.
bool BuildStart(HostPc& pc, const char* keys, const char* folder, bool moved) {
    gLength = 0;
    gCommand[0] = 0;
    char words[17];
    memcpy(words, keys, strlen(keys) + 1);
    char* args = strchr(words, ' ');
    if (args != nullptr) *args++ = 0;
    char host[kHostPathMax];
    const ProgramKind kind = FindCommandHost(pc, words, host) ? KindOf(host) : ProgramKind::kNone;
    char dosbox[kHostPathMax];
    if (kind == ProgramKind::kHost) {
        if (moved) {
            Put("cd ");
            PutWord(folder);
            Put(" && ");
        }
        // The program by its own spelling, from the folder it is run in.
        const size_t at = strlen(folder);
        const bool here = size_t(strrchr(host, '/') - host) == at && strncmp(host, folder, at) == 0;
        if (here) {
            char local[kHostPathMax];
            local[0] = '.';
            memcpy(local + 1, host + at, strlen(host + at) + 1);
            PutWord(local);
        } else {
            PutWord(host);
        }
        for (char* word = args != nullptr ? strtok(args, " ") : nullptr; word != nullptr; word = strtok(nullptr, " ")) {
            Put(" ");
            PutWord(word);
        }
        return true;
    }
    if (kind == ProgramKind::kDos && FindOnPath("dosbox", dosbox)) {
        // DOSBox makes the program's folder its drive C: and starts it there.
        Put("dosbox ");
        PutWord(host);
        return true;
    }
    if (kind == ProgramKind::kDos) {
        Put("Wendmoor is a DOS program: start ");
        PutPlain(host);
        Put(" on a DOS machine (there is no dosbox on PATH).");
    } else {
        Put("Wendmoor cannot be started here: ");
        PutPlain(words);
        Put(" in ");
        PutPlain(folder);
        Put(" is no program this system can run.");
    }
    return false;
}

bool WriteAll(int fd, const char* s, size_t n) {
    while (n > 0) {
        ssize_t done = write(fd, s, n);
        if (done <= 0) return false;
        s += done;
        n -= size_t(done);
    }
    return true;
}

void WriteLine(int fd, const char* lead, const char* text) {
    WriteAll(fd, lead, strlen(lead));
    WriteAll(fd, text, strlen(text));
    const char* end = LineEnd(fd);
    WriteAll(fd, end, strlen(end));
}

bool TypeInto(int tty, const char* command) {
#ifdef TIOCSTI
    // The terminal would echo the keys now and the shell show them again at
    // its prompt: with echo off while they are queued, they appear once.
    termios modes{};
    const bool haveModes = tcgetattr(tty, &modes) == 0;
    if (haveModes) {
        termios quiet = modes;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(tty, TCSANOW, &quiet);
    }
    // Keys typed while the installer worked would stand before the command
    // and garble it, as the keyboard buffer's would on DOS: they go first.
    tcflush(tty, TCIFLUSH);
    bool typed = true;
    for (const char* p = command; *p != 0 && typed; ++p)
        typed = ioctl(tty, TIOCSTI, p) == 0;  // halfway too: then the whole command is printed
    if (haveModes) tcsetattr(tty, TCSANOW, &modes);
    return typed;
#else
    (void)tty;
    (void)command;
    return false;
#endif
}

// Whether the run created, in the folder it ends in, the program that the
// command starts: an installation did; a cancel or a failure leaves none.
bool InstalledHere(HostPc& pc, const char* command) {
    char host[kHostPathMax];
    struct stat st;
    return FindCommandHost(pc, command, host) && stat(host, &st) == 0 && CreatedThisRun(st);
}

void OfferAtExit(HostPc& pc, uint8_t code) { OfferAfterRun(pc, code, gProductCommand); }

}  // namespace

void RunInstallerFromShell(HostPc& pc, int argc, char** argv, const char* productCommand) {
    gProductCommand = productCommand;
    pc.StartDos(argc, argv);
    InstallCommands(pc);
    pc.SetExitHook(OfferAtExit);
    pc.StartTerminal(wm::kInputEnded);
    wm::SetPc(pc);
    wm::RunInstaller();
}

void OfferAfterRun(HostPc& pc, uint8_t code, const char* productCommand) {
    // Without a terminal (keys from a pipe) the lines go to standard error.
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    const int out = tty >= 0 ? tty : STDERR_FILENO;
    if (BackupNote()[0] != 0) WriteLine(out, "", BackupNote());
    char folder[kHostPathMax];
    char keys[17];
    const bool haveFolder = pc.HostPath(".", folder, sizeof folder) == 0;
    if (RingText(pc.BiosDataArea(), keys) == 0 && code == 0 && productCommand != nullptr &&
        strlen(productCommand) < sizeof keys && InstalledHere(pc, productCommand)) {
        memcpy(keys, productCommand, strlen(productCommand) + 1);
    }
    if (keys[0] != 0 && haveFolder) {
        // The PC runs programs from the current DOS directory and comes back:
        // the working directory is still the one the user's shell stands in.
        char start[kHostPathMax];
        const bool moved = getcwd(start, sizeof start) == nullptr || strcmp(folder, start) != 0;
        const bool command = BuildStart(pc, keys, folder, moved);
        const char* mode = getenv("WM_TYPEAHEAD");
        const bool mayType = command && tty >= 0 && !(mode != nullptr && strcmp(mode, "print") == 0);
        if (!(mayType && TypeInto(tty, gCommand))) WriteLine(out, command ? kOfferLead : "", gCommand);
    }
    if (tty >= 0) close(tty);
}

}  // namespace wm::host
