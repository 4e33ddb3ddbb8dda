// The host PC's terminal side: the BIOS services of display and keyboard,
// the terminal taken over and always given back. In order: presenting and
// giving back, the signals that restore, raw mode and the end of input;
// starting and restoring the terminal; keys; the display's BIOS services.
//
// Where things go:
// - Keys come from standard input: a terminal (raw mode, decoded as its
//   sequences) or, for scripted runs, a pipe or file read key by key as DOS
//   reads redirected input (the key-waiting test then sees only keys in the
//   BIOS ring, so discarding type-ahead cannot swallow a script).
// - The screen goes to the controlling terminal (/dev/tty), never to standard
//   output, when any standard stream is a terminal. With none (a run from a
//   script or a test), or one that cannot place the cursor (TERM=dumb),
//   nothing is drawn; the console lines (see below) and the last screen go
//   to standard error at the end instead.
// - Until the screen is taken over (the first wait for a key, or the first
//   hidden cursor shape), nothing is drawn: console lines written at start
//   (the fatal messages) are printed at the end as ordinary lines at the
//   terminal's cursor. At start the BIOS cursor stands at row 0, column 0 of
//   a blank page (light grey on black), so those lines are what the kit wrote.
// - After the last screen the terminal's cursor stands at the BIOS cursor,
//   where DOS would print its prompt; after a signal, below the 25 rows, so
//   that the shell's prompt never lands inside the frame.
// - Ctrl+C (the terminal's interrupt character, SIGINT) leaves at the next
//   wait for a key: the terminal restored, one line saying so, and the end
//   by SIGINT itself (status 130 in the shell). A key wait is the one place
//   where the installer is known to hold no half-done step: once the last
//   prompt is answered (F10 on the installation directory), the export, the
//   backup and the extraction run to their end, so an interruption never
//   leaves a truncated file, nor an old release deleted without the new one.
//   Programs the installer runs get a process group of their own, so the
//   interrupt does not cut them short either.
// - A terminal of 80 x 24 shows the screen folded into its rows (see
//   host_term_display.h); a smaller one shows the enlarge message instead of
//   the screen, and keys typed meanwhile are discarded, never acted on
//   unseen.
// - Ctrl+Z is an ordinary key, as on DOS. A stop sent from outside
//   (SIGTSTP) gives the terminal back as an exit would and stops; on SIGCONT
//   the modes are taken again and the screen is drawn whole.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "hostpc/host_pc.h"
#include "hostpc/host_term_display.h"
#include "hostpc/host_term_info.h"
#include "hostpc/host_term_input.h"

namespace wm::host {

namespace {

// PresentSometimes presents at most this often while the installer works.
constexpr long long kPresentIntervalMs = 40;

struct Terminal {
    HostPc* pc = nullptr;
    uint8_t* bda = nullptr;
    uint8_t* video = nullptr;
    bool started = false;
    bool restored = false;
    bool mono = false;
    int modesFd = -1;  // the terminal put into raw mode, -1 none
    int bellFd = -1;   // the terminal, drawn on or not, -1 none
    termios saved{};
    termios raw{};
    Display display;
    Input input;
    bool scanPending = false;  // 07h gave 0 for an extended key: its scan code is next
    uint8_t pendingScan = 0;
    int emptyPolls = 0;  // key-waiting tests in a row that found the ring empty
    bool wasHidden = false;  // the enlarge message stood at the last key wait
    bool endedMidLine = false;  // the console lines printed at the end stop inside a line
    const char* inputEnded = nullptr;  // what to say when scripted keys run out (StartTerminal)
};

Terminal gTerm;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gContinued = 0;
volatile sig_atomic_t gInterrupted = 0;

constexpr int kRestoringSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr char kInterruptedLine[] = "Installation interrupted.";
// How long a key wait behind the enlarge message sleeps before it asks the
// terminal's size again (a resize signal wakes it sooner).
constexpr int kHeldWaitMs = 100;

bool CursorVisible() {
    return CursorShapeVisible(wm::GetLe16(gTerm.bda + kBdaCursorShape), gTerm.mono);
}

void TakeOver() {
    if (gTerm.display.takenOver) return;
    gTerm.display.takenOver = true;
    gTerm.display.shadowValid = false;
}

// Repaints after a resize, and after a stop and continue (when the shell
// may also have put its own modes back).
void ServiceSignals() {
    if (gContinued) {
        gContinued = 0;
        if (gTerm.modesFd >= 0) tcsetattr(gTerm.modesFd, TCSANOW, &gTerm.raw);
        gTerm.display.shadowValid = false;
        gTerm.display.sizeStale = true;
        gTerm.display.cursorShown = -1;
    }
    if (gResized) {
        gResized = 0;
        gTerm.display.sizeStale = true;
        gTerm.display.shadowValid = false;
    }
}

// Nothing is drawn before StartTerminal (a HostPc used for its DOS side
// only), nor once the terminal is given back.
void Show() {
    if (!gTerm.started || gTerm.restored) return;
    ServiceSignals();
    Present(gTerm.display, gTerm.video, gTerm.bda[kBdaCursorRow], gTerm.bda[kBdaCursorCol],
            CursorVisible());
}

// The end of the presentation and the modes given back. Only
// async-signal-safe calls: the restoring signal handlers run it too.
// belowScreen: the cursor below the 25 rows rather than at the BIOS cursor.
// Without a terminal a drawn screen goes to standard error whole.
void GiveBack(OutBuf& o, bool belowScreen) {
    int row = belowScreen ? int(wm::kScreenRows) : gTerm.bda[kBdaCursorRow], col = gTerm.bda[kBdaCursorCol];
    if (gTerm.display.out.fd >= 0) {
        o.fd = gTerm.display.out.fd;
        gTerm.endedMidLine = EndPresentation(gTerm.display, o, gTerm.video, row, col);
    } else {
        o.fd = STDERR_FILENO;
        if (gTerm.display.takenOver) {
            OutScreenDump(o, gTerm.video, gTerm.display.caps.utf8);
            gTerm.endedMidLine = false;
        } else {
            gTerm.endedMidLine = OutPlainLines(o, gTerm.video, row, col, gTerm.display.caps.utf8);
        }
        OutFlush(o);
    }
    if (gTerm.modesFd >= 0) tcsetattr(gTerm.modesFd, TCSADRAIN, &gTerm.saved);
}

void OnRestoringSignal(int sig) {
    if (gTerm.started && !gTerm.restored) {
        gTerm.restored = true;
        OutBuf o;
        // CAN ends an escape sequence the signal may have cut in two.
        o.data[0] = '\x18';
        o.len = 1;
        o.fd = -1;
        GiveBack(o, true);
    }
    // SA_RESETHAND has put the default action back; SA_NODEFER lets it in now.
    raise(sig);
}

// The signal's default action, now, even where it is blocked.
// Async-signal-safe.
void RaiseByDefault(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

// A stop from outside: the terminal given back (the screen stays, the
// cursor below it), then the stop itself; the code after raise() runs once
// continued. Only async-signal-safe calls.
void OnStop(int sig) {
    const int savedErrno = errno;
    const bool shown = gTerm.started && !gTerm.restored;
    if (shown && gTerm.display.out.fd >= 0 && gTerm.display.takenOver) {
        OutBuf o;
        o.data[0] = '\x18';  // CAN: ends an escape sequence the signal may have cut in two
        o.len = 1;
        o.fd = gTerm.display.out.fd;
        OutLeaveScreen(gTerm.display, o, wm::kScreenRows, 0);
        OutFlush(o);
    }
    if (shown && gTerm.modesFd >= 0) tcsetattr(gTerm.modesFd, TCSADRAIN, &gTerm.saved);
    RaiseByDefault(sig);
    // Continued (or never stopped: an orphaned process group ignores the
    // stop): the modes taken again and the screen drawn whole. Returning
    // puts the handler's signal mask back.
    gContinued = 1;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    errno = savedErrno;
}

void OnResize(int) { gResized = 1; }
void OnInterrupt(int) { gInterrupted = 1; }
void OnContinue(int) { gContinued = 1; }

void BlockSignals(bool block) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kRestoringSignals) sigaddset(&set, sig);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGWINCH);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGTSTP);
    sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void InstallHandlers() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnRestoringSignal;
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int sig : kRestoringSignals) sigaddset(&sa.sa_mask, sig);
    for (int sig : kRestoringSignals) sigaction(sig, &sa, nullptr);
    // No SA_RESTART: a key wait wakes up to repaint.
    sa.sa_flags = 0;
    sa.sa_handler = OnResize;
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = OnContinue;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = OnInterrupt;
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = OnStop;
    sigaction(SIGTSTP, &sa, nullptr);
}

void RestoreAtExit() {
    if (gTerm.pc != nullptr) gTerm.pc->RestoreTerminal();
}

void SetRawMode(int fd) {
    if (tcgetattr(fd, &gTerm.saved) != 0) return;
    gTerm.raw = gTerm.saved;
    // Every key as it is typed, unechoed; Ctrl+Z, Ctrl+\\ and Ctrl+S arrive
    // as keys (no stop, no quit, no flow control); output sent as is. The
    // interrupt character alone keeps its signal, and the output it would
    // discard stays, so the screen drawn is the screen shown.
    gTerm.raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    gTerm.raw.c_oflag &= ~tcflag_t(OPOST);
    gTerm.raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | IEXTEN);
    gTerm.raw.c_lflag |= tcflag_t(ISIG | NOFLSH);
    gTerm.raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    gTerm.raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    gTerm.raw.c_cc[VMIN] = 1;
    gTerm.raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &gTerm.raw) == 0) gTerm.modesFd = fd;
}

// The terminal back and one closing line: on the screen's last row when a
// screen was drawn, the cursor then below it.
void RestoreWithLine(HostPc& pc, const char* line) {
    pc.RestoreTerminal();
    OutBuf& o = gTerm.display.out;
    if (o.fd < 0) o.fd = STDERR_FILENO;
    if (gTerm.display.takenOver && o.fd != STDERR_FILENO) {
        OutMoveTo(o, ShownRows(gTerm.display) - 1, 0);
        OutStr(o, "\x1b[2K");
    } else if (gTerm.endedMidLine) {
        OutStr(o, LineEnd(o.fd));
    }
    OutStr(o, line);
    OutStr(o, LineEnd(o.fd));
    OutFlush(o);
}

// End of input while a key is awaited: exit code 200.
[[noreturn]] void InputEnded(HostPc& pc) {
    if (gTerm.inputEnded != nullptr) RestoreWithLine(pc, gTerm.inputEnded);
    pc.DosExit(kExitFatal);  // restores the terminal too
}

// Ctrl+C at a key wait. The keys typed before it go with it; nothing is
// offered to the shell. The end is SIGINT's own, as the shell expects of an
// interrupted program.
[[noreturn]] void Interrupted(HostPc& pc) {
    if (gTerm.modesFd >= 0) tcflush(gTerm.modesFd, TCIFLUSH);
    RestoreWithLine(pc, kInterruptedLine);
    RaiseByDefault(SIGINT);
    _exit(128 + SIGINT);
}

// Even a terminal that cannot place the cursor rings its bell.
void Bell() {
    if (gTerm.bellFd < 0) return;
    OutFlush(gTerm.display.out);  // what was drawn before it goes first
    OutBuf o;
    o.fd = gTerm.bellFd;
    OutStr(o, "\a");
    OutFlush(o);
}

// Decodes what was read; a character code page 437 has no place for is
// refused as a field refuses a key, with the bell, never dropped unheard.
void Decode(uint8_t* bda, int limit, long long now) {
    DecodeInput(gTerm.input, bda, limit, now);
    for (; gTerm.input.refused > 0; --gTerm.input.refused) Bell();
}

// Keys typed so far, read or not, go unheard.
void DiscardTyped() {
    tcflush(gTerm.input.fd, TCIFLUSH);
    gTerm.input.len = 0;
}

// While the screen cannot be seen, keys typed are discarded, so that none
// acts later on a screen the user never saw: a short sleep, which a resize
// or Ctrl+C cuts short, then the input dropped; once more when the screen
// shows again, for the keys typed since the last sleep. True when it waited.
// waitMask: as for ReadInput.
bool WaitWhileHidden(const sigset_t* waitMask = nullptr) {
    if (gTerm.input.scripted) return false;
    if (!ScreenHidden(gTerm.display)) {
        if (gTerm.wasHidden) DiscardTyped();
        gTerm.wasHidden = false;
        return false;
    }
    gTerm.wasHidden = true;
    Show();
    DiscardTyped();
    const timespec held{0, kHeldWaitMs * 1000000L};
    ppoll(nullptr, 0, &held, waitMask);
    DiscardTyped();
    return true;
}

}  // namespace

void HostPc::StartTerminal(const char* inputEnded) {
    gTerm.pc = this;
    gTerm.inputEnded = inputEnded;
    gTerm.bda = bda_;
    gTerm.video = video_;
    for (int i = 0; i < wm::kVideoBytes; i += 2) {
        video_[i] = ' ';
        video_[i + 1] = 0x07;
    }
    TermEnv env;
    env.term = getenv("TERM");
    env.colorTerm = getenv("COLORTERM");
    env.noColor = getenv("NO_COLOR");
    env.lcAll = getenv("LC_ALL");
    env.lcCtype = getenv("LC_CTYPE");
    env.lang = getenv("LANG");
    env.terminfo = getenv("TERMINFO");
    env.terminfoDirs = getenv("TERMINFO_DIRS");
    env.home = getenv("HOME");
    TermCaps caps = DetectCaps(env);
    gTerm.mono = caps.colour == ColourMode::kMono;
    wm::ResetKeyRing(wm::BdaMemory{bda_});
    wm::PutLe16(bda_ + kBdaCursorShape, wm::DefaultCursorShape(gTerm.mono));
    bda_[kBdaCursorRow] = 0;
    bda_[kBdaCursorCol] = 0;

    bool keysFromTerminal = isatty(STDIN_FILENO) != 0;
    bool interactive = keysFromTerminal || isatty(STDOUT_FILENO) || isatty(STDERR_FILENO);
    int tty = interactive ? open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    // A terminal that cannot place the cursor is drawn on as if there were
    // none (the last screen as text on standard error); its keys still count.
    gTerm.display.out.fd = AddressesCursor(env) ? tty : -1;
    gTerm.bellFd = tty;
    gTerm.display.caps = caps;
    gTerm.input.fd = STDIN_FILENO;
    gTerm.input.scripted = !keysFromTerminal;
    gTerm.input.utf8 = caps.utf8;
    if (tty >= 0) {
        SetRawMode(tty);
    } else if (keysFromTerminal) {
        SetRawMode(STDIN_FILENO);
    }
    InstallHandlers();
    atexit(RestoreAtExit);
    gTerm.started = true;
}

void HostPc::RestoreTerminal() {
    if (!gTerm.started || gTerm.restored) return;
    BlockSignals(true);
    if (!gTerm.restored) {
        Show();
        gTerm.restored = true;
        GiveBack(gTerm.display.out, false);
    }
    BlockSignals(false);
}

void HostPc::PresentNow() {
    Show();
    // The child may write over the screen: draw all of it next time.
    gTerm.display.shadowValid = false;
}

void HostPc::PresentSometimes() {
    gTerm.emptyPolls = 0;
    if (MonotonicMs() - gTerm.display.lastPresentMs >= kPresentIntervalMs) Show();
}

// Waits until the ring holds a key, reading and decoding input; ends the run
// when the input has ended.
// The signals that wake it are blocked except inside the wait itself: one
// arriving after their flags were looked at would otherwise be noticed only
// at the next key, and a resize would leave the screen undrawn until then.
static void WaitForKey(HostPc& pc, uint8_t* bda) {
    sigset_t wake, waitMask;
    sigemptyset(&wake);
    sigaddset(&wake, SIGWINCH);
    sigaddset(&wake, SIGCONT);
    sigaddset(&wake, SIGINT);
    sigprocmask(SIG_BLOCK, &wake, &waitMask);
    for (;;) {
        if (gInterrupted) Interrupted(pc);
        ServiceSignals();
        if (WaitWhileHidden(&waitMask)) continue;
        long long now = MonotonicMs();
        // A script gives one key per wait, so nothing is read ahead of need.
        int limit = !gTerm.input.scripted ? kRingKeys : RingCount(bda) == 0 ? 1 : 0;
        Decode(bda, limit, now);
        if (RingCount(bda) > 0) break;
        Show();
        if (gTerm.input.ended) InputEnded(pc);
        ReadInput(gTerm.input, InputDeadline(gTerm.input, now), &waitMask);
    }
    sigprocmask(SIG_SETMASK, &waitMask, nullptr);
}

uint8_t HostPc::DosReadKey() {
    gTerm.emptyPolls = 0;
    if (gTerm.scanPending) {
        gTerm.scanPending = false;
        return gTerm.pendingScan;
    }
    TakeOver();
    WaitForKey(*this, bda_);
    RingKey key;
    RingPop(bda_, key);
    if (key.ch == 0) {
        gTerm.scanPending = true;
        gTerm.pendingScan = key.scan;
    }
    return key.ch;
}

// A second test in a row that finds the ring empty, with no other service
// asked for in between, is a program waiting for a key by polling (the title
// screen); two loops that drop waiting keys always draw something between
// them, so neither takes a key meant for the next prompt. A terminal is then given a short
// blocking wait, so the wait costs no processor; a script gives its next key
// then, and only then, as a user would type it once the screen asks.
bool HostPc::BiosKeyWaiting() {
    TakeOver();
    if (gInterrupted) Interrupted(*this);
    const bool polling = gTerm.emptyPolls > 0;
    if (WaitWhileHidden()) {
        gTerm.emptyPolls = 0;  // no blocking wait on top of that sleep
        return false;
    }
    if (!gTerm.input.scripted) {
        ReadInput(gTerm.input, polling ? kIdleWaitMs : 0);
        Decode(bda_, kRingKeys, MonotonicMs());
    } else if (polling && RingCount(bda_) == 0) {
        WaitForKey(*this, bda_);
    }
    Show();
    const bool waiting = RingCount(bda_) > 0;
    gTerm.emptyPolls = waiting ? 0 : gTerm.emptyPolls + 1;
    return waiting;
}

uint16_t HostPc::BiosEquipment() { return gTerm.mono ? wm::kEquipMono80 : wm::kEquipColour80; }

uint8_t HostPc::BiosVideoMode() { return gTerm.mono ? wm::kModeMono : wm::kModeColour80; }

void HostPc::BiosSetCursorShape(uint16_t shape) {
    gTerm.emptyPolls = 0;
    wm::PutLe16(bda_ + kBdaCursorShape, shape);
    if (!CursorShapeVisible(shape, gTerm.mono)) TakeOver();
}

void HostPc::BiosSetCursorPos(uint8_t row, uint8_t col) {
    gTerm.emptyPolls = 0;
    bda_[kBdaCursorRow] = row;
    bda_[kBdaCursorCol] = col;
}

void HostPc::BiosGetCursorPos(uint8_t& row, uint8_t& col) {
    row = bda_[kBdaCursorRow];
    col = bda_[kBdaCursorCol];
}

void HostPc::BiosTeletype(uint8_t ch) {
    // Only the bell has a meaning here; it moves nothing.
    if (ch == 7) Bell();
}

// A terminal has no border (overscan) to colour.
void HostPc::BiosSetBorder(uint8_t) {}

}  // namespace wm::host
