// A program run in a pseudo-terminal, its screen read back through libvterm.
// In order: the child's environment and redirections; the session's state
// and its start; typing, resizing and waiting; the screen read back; the
// program's end; the terminal modes.
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "display/cp437.h"

extern char** environ;

namespace wm::test {

namespace {

long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::vector<std::string> BuildEnvironment(const PtyOptions& o) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string kv = *e;
        size_t eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    env["TERM"] = "xterm-256color";
    env["LANG"] = "C.UTF-8";
    for (const char* name : {"LC_ALL", "LC_CTYPE", "COLORTERM", "NO_COLOR"}) env.erase(name);
    for (const auto& [name, value] : o.env) {
        if (value) {
            env[name] = *value;
        } else {
            env.erase(name);
        }
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

int OpenRedirect(const std::string& path, bool forWriting) {
    if (path.empty()) return -1;
    int flags = forWriting ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
    return open(path.c_str(), flags | O_CLOEXEC, 0644);
}

}  // namespace

struct PtySession::Impl {
    int master = -1;
    int slave = -1;  // kept open while the program runs, so its modes can be read
    termios exitModes{};  // the modes as the program left them
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    std::string received;
    std::string error;
    termios startModes{};
    bool cursorVisible = true;
    int bells = 0;
    long long lastOutputMs = 0;

    static int OnTermProp(VTermProp prop, VTermValue* val, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Impl*>(user)->cursorVisible = val->boolean != 0;
        return 1;
    }
    static int OnBell(void* user) {
        ++static_cast<Impl*>(user)->bells;
        return 1;
    }
    // Answers to the program's queries (cursor position, device attributes)
    // go back to it as a terminal would send them.
    static void OnOutput(const char* s, size_t len, void* user) {
        auto* self = static_cast<Impl*>(user);
        while (len > 0 && self->master >= 0) {
            ssize_t n = write(self->master, s, len);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            s += n;
            len -= size_t(n);
        }
    }

    // Reads what the terminal has now, waiting up to timeoutMs for the first byte.
    bool ReadOnce(int timeoutMs) {
        pollfd p{master, POLLIN, 0};
        int r = poll(&p, 1, timeoutMs);
        if (r <= 0) return false;
        char buf[8192];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return false;
        Take(buf, size_t(n));
        return true;
    }
    void Take(const char* bytes, size_t n) {
        received.append(bytes, n);
        vterm_input_write(vt, bytes, n);
        lastOutputMs = NowMs();
    }
    void Drain() {
        while (ReadOnce(0)) {
        }
    }
    void Reap(bool block) {
        if (reaped || pid < 0) return;
        int st = 0;
        pid_t r;
        do {
            r = waitpid(pid, &st, block ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == pid) {
            reaped = true;
            status = st;
            tcgetattr(slave, &exitModes);
            close(slave);
            slave = -1;
            DrainToEnd();
        }
    }
    // Output written just before the end may still be on its way through the
    // kernel: read until the terminal reports that no one holds its other
    // side (EIO), or, when someone still does (a child left behind), until
    // it has been quiet for a while.
    void DrainToEnd() {
        constexpr int kQuietMs = 250;
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, kQuietMs) <= 0) return;
            char buf[8192];
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                Take(buf, size_t(n));
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            } else {
                return;
            }
        }
    }
};

PtySession::PtySession(const PtyOptions& o) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.vt = vterm_new(o.rows, o.cols);
    vterm_set_utf8(m.vt, 1);
    vterm_output_set_callback(m.vt, &Impl::OnOutput, &m);
    m.screen = vterm_obtain_screen(m.vt);
    m.state = vterm_obtain_state(m.vt);
    static const VTermScreenCallbacks kCallbacks = [] {
        VTermScreenCallbacks cb{};
        cb.settermprop = &Impl::OnTermProp;
        cb.bell = &Impl::OnBell;
        return cb;
    }();
    vterm_screen_set_callbacks(m.screen, &kCallbacks, &m);
    vterm_screen_enable_altscreen(m.screen, 1);
    vterm_screen_reset(m.screen, 1);

    winsize ws{};
    ws.ws_row = uint16_t(o.rows);
    ws.ws_col = uint16_t(o.cols);
    if (openpty(&m.master, &m.slave, nullptr, nullptr, &ws) != 0) {
        m.error = std::string("openpty: ") + std::strerror(errno);
        return;
    }
    fcntl(m.master, F_SETFD, FD_CLOEXEC);
    fcntl(m.slave, F_SETFD, FD_CLOEXEC);
    fcntl(m.master, F_SETFL, fcntl(m.master, F_GETFL) | O_NONBLOCK);
    tcgetattr(m.slave, &m.startModes);

    int in = OpenRedirect(o.stdinFile, false);
    int out = OpenRedirect(o.stdoutFile, true);
    int err = OpenRedirect(o.stderrFile, true);
    if ((!o.stdinFile.empty() && in < 0) || (!o.stdoutFile.empty() && out < 0) ||
        (!o.stderrFile.empty() && err < 0)) {
        m.error = "cannot open a redirection file";
        for (int fd : {in, out, err}) {
            if (fd >= 0) close(fd);
        }
        return;
    }

    std::vector<std::string> argStrings{o.program};
    argStrings.insert(argStrings.end(), o.args.begin(), o.args.end());
    std::vector<std::string> envStrings = BuildEnvironment(o);
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<char*> envp = Pointers(envStrings);

    m.lastOutputMs = NowMs();
    m.pid = fork();
    if (m.pid == 0) {
        // Only async-signal-safe calls from here on.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        setsid();
        ioctl(m.slave, TIOCSCTTY, 0);
        dup2(in >= 0 ? in : m.slave, 0);
        dup2(out >= 0 ? out : m.slave, 1);
        dup2(err >= 0 ? err : m.slave, 2);
        if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    for (int fd : {in, out, err}) {
        if (fd >= 0) close(fd);
    }
    if (m.pid < 0) m.error = std::string("fork: ") + std::strerror(errno);
}

PtySession::~PtySession() {
    Impl& m = *impl_;
    if (m.pid > 0 && !m.reaped) {
        kill(m.pid, SIGKILL);
        m.Reap(true);
    }
    if (m.master >= 0) close(m.master);
    if (m.slave >= 0) close(m.slave);
    m.master = -1;
    if (m.vt != nullptr) vterm_free(m.vt);
}

bool PtySession::Started() const { return impl_->pid > 0; }
const std::string& PtySession::Error() const { return impl_->error; }
pid_t PtySession::Pid() const { return impl_->pid; }

void PtySession::Type(std::string_view bytes) {
    Impl& m = *impl_;
    while (!bytes.empty() && m.master >= 0) {
        ssize_t n = write(m.master, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(size_t(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The program is not reading: take in its output meanwhile, so
            // neither side blocks the other.
            m.ReadOnce(10);
        } else {
            return;
        }
    }
}

void PtySession::Resize(int rows, int cols) {
    Impl& m = *impl_;
    vterm_set_size(m.vt, rows, cols);
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(cols);
    ioctl(m.master, TIOCSWINSZ, &ws);
}

void PtySession::Pump(int ms) {
    Impl& m = *impl_;
    long long deadline = NowMs() + ms;
    for (;;) {
        long long left = deadline - NowMs();
        if (left <= 0) break;
        m.ReadOnce(int(left < 20 ? left : 20));
        m.Reap(false);
    }
    m.Drain();
}

bool PtySession::WaitFor(const std::function<bool()>& done, int timeoutMs) {
    Impl& m = *impl_;
    long long deadline = NowMs() + timeoutMs;
    for (;;) {
        m.Drain();
        if (done()) return true;
        if (m.reaped) return false;  // all output is in: nothing more will come
        long long left = deadline - NowMs();
        if (left <= 0) return false;
        m.ReadOnce(int(left < 20 ? left : 20));
        m.Reap(false);
    }
}

bool PtySession::WaitForText(std::string_view text, int timeoutMs) {
    return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, timeoutMs);
}

bool PtySession::WaitForRow(int row, std::string_view text, int timeoutMs) {
    return WaitFor([&] { return RowText(row).find(text) != std::string::npos; }, timeoutMs);
}

bool PtySession::WaitQuiet(int quietMs, int timeoutMs) {
    Impl& m = *impl_;
    return WaitFor([&] { return m.reaped || NowMs() - m.lastOutputMs >= quietMs; }, timeoutMs);
}

int PtySession::Rows() const {
    int rows = 0, cols = 0;
    vterm_get_size(impl_->vt, &rows, &cols);
    return rows;
}

int PtySession::Cols() const {
    int rows = 0, cols = 0;
    vterm_get_size(impl_->vt, &rows, &cols);
    return cols;
}

namespace {

void ReadColour(const VTermScreen* screen, VTermColor c, bool isFg, Rgb& rgb, int& index,
                bool& isDefault) {
    isDefault = isFg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c);
    index = (!isDefault && VTERM_COLOR_IS_INDEXED(&c)) ? c.indexed.idx : -1;
    vterm_screen_convert_color_to_rgb(screen, &c);
    rgb = Rgb{c.rgb.red, c.rgb.green, c.rgb.blue};
}

}  // namespace

ScreenCell PtySession::Cell(int row, int col) const {
    const Impl& m = *impl_;
    VTermScreenCell c{};
    ScreenCell out;
    if (vterm_screen_get_cell(m.screen, VTermPos{row, col}, &c) == 0) return out;
    out.ch = (c.chars[0] == 0 || c.chars[0] == uint32_t(-1)) ? ' ' : c.chars[0];
    out.cp437 = wm::UnicodeToCp437(out.ch);
    ReadColour(m.screen, c.fg, true, out.fg, out.fgIndex, out.fgDefault);
    ReadColour(m.screen, c.bg, false, out.bg, out.bgIndex, out.bgDefault);
    out.bold = c.attrs.bold != 0;
    out.underline = c.attrs.underline != 0;
    out.reverse = c.attrs.reverse != 0;
    out.blink = c.attrs.blink != 0;
    return out;
}

std::string PtySession::RowText(int row) const {
    std::string out;
    for (int col = 0; col < Cols(); ++col) {
        VTermScreenCell c{};
        vterm_screen_get_cell(impl_->screen, VTermPos{row, col}, &c);
        if (c.chars[0] == uint32_t(-1)) continue;  // right half of a wide glyph
        if (c.chars[0] == 0) {
            out += ' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) AppendUtf8(out, c.chars[i]);
    }
    size_t end = out.find_last_not_of(' ');
    out.erase(end == std::string::npos ? 0 : end + 1);
    return out;
}

std::string PtySession::ScreenText() const {
    std::string out;
    for (int row = 0; row < Rows(); ++row) {
        if (row > 0) out += '\n';
        out += RowText(row);
    }
    return out;
}

int PtySession::CursorRow() const {
    VTermPos p;
    vterm_state_get_cursorpos(impl_->state, &p);
    return p.row;
}

int PtySession::CursorCol() const {
    VTermPos p;
    vterm_state_get_cursorpos(impl_->state, &p);
    return p.col;
}

bool PtySession::CursorVisible() const { return impl_->cursorVisible; }
int PtySession::Bells() const { return impl_->bells; }

PtySession::Exit PtySession::WaitExit(int timeoutMs) {
    Impl& m = *impl_;
    long long deadline = NowMs() + timeoutMs;
    while (!m.reaped && m.pid > 0) {
        long long left = deadline - NowMs();
        if (left <= 0) break;
        m.ReadOnce(int(left < 20 ? left : 20));
        m.Reap(false);
    }
    Exit e;
    if (!m.reaped) return e;
    e.exited = true;
    if (WIFEXITED(m.status)) e.code = WEXITSTATUS(m.status);
    if (WIFSIGNALED(m.status)) e.signal = WTERMSIG(m.status);
    return e;
}

bool PtySession::Running() {
    impl_->Reap(false);
    return impl_->pid > 0 && !impl_->reaped;
}

void PtySession::Kill(int signal) {
    if (impl_->pid > 0 && !impl_->reaped) kill(impl_->pid, signal);
}

const std::string& PtySession::Received() const { return impl_->received; }

termios PtySession::Modes() const {
    if (impl_->slave < 0) return impl_->exitModes;
    termios t{};
    tcgetattr(impl_->slave, &t);
    return t;
}

const termios& PtySession::ModesAtStart() const { return impl_->startModes; }

ScreenCell PtySession::PenProbe() {
    int row = CursorRow(), col = CursorCol();
    vterm_input_write(impl_->vt, "q", 1);
    return Cell(row, col);
}

bool SameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace wm::test
