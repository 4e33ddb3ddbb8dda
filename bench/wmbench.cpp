// wmbench: the measuring half of bench/run.sh. Each command does one thing
// and prints one line of plain numbers, so the script can run it several
// times, take medians and lay out the table.
//
//   wmbench run -- CMD ARGS...
//       runs CMD once (output to /dev/null): "SECONDS MAXRSS_KB EXIT"
//   wmbench install DOSDIR [--cwd DIR] -- INSTALLER
//       a new installation into DOSDIR in an 80 x 25 pseudo-terminal, typed
//       screen by screen as a user would: "WORK_SECONDS MAXRSS_KB EXIT
//       TERMINAL_BYTES", the seconds from F10 on the directory screen to the
//       end, the bytes for the whole run
//   wmbench first-screen [--cwd DIR] -- INSTALLER
//       the seconds from the start to the whole title screen: "SECONDS"
//   wmbench random FILE SIZE SEED      pseudo-random bytes, quickly
//   wmbench image-end FILE             where the executable image ends
//   wmbench bar-step
//       the bytes the host's presenter sends for one block of the
//       extraction that grows the bar by one cell, and for the whole
//       progress screen before it: "STEP_BYTES SCREEN_BYTES"
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostpc/host_term_display.h"
#include "screen/progress_bar.h"
#include "support/pty_session.h"
#include "support/sim_release.h"
#include "wmrelease/release_file.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The largest resident set of any child waited for so far, in KiB. Each
// wmbench call runs one program, so this is that program's peak.
long ChildPeakKb() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "wmbench: %s\n", why.c_str());
    return 2;
}

struct Command {
    std::string cwd;  // working directory, empty: ours
    std::vector<std::string> argv;
};

// [--cwd DIR] -- CMD ARGS...
bool ParseCommand(int argc, char** argv, Command& c) {
    int i = 0;
    if (i + 1 < argc && std::strcmp(argv[i], "--cwd") == 0) {
        c.cwd = argv[i + 1];
        i += 2;
    }
    if (i >= argc || std::strcmp(argv[i], "--") != 0) return false;
    for (++i; i < argc; ++i) c.argv.push_back(argv[i]);
    return !c.argv.empty();
}

int Run(const Command& c) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : c.argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const auto start = Clock::now();
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return Fail("cannot start " + c.argv[0] + ": " + std::strerror(err));
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = SecondsSince(start);
    std::printf("%.6f %ld %d\n", seconds, ChildPeakKb(), WIFEXITED(status) ? WEXITSTATUS(status) : 128);
    return 0;
}

wm::test::PtyOptions PtyFor(const Command& c) {
    wm::test::PtyOptions o;
    o.program = c.argv[0];
    o.args.assign(c.argv.begin() + 1, c.argv.end());
    o.cwd = c.cwd;
    return o;
}

// What each screen shows once it waits for its keys (the screens that must
// not act on type-ahead drop keys typed before that).
constexpr char kTitleScreen[] = "Press any key to begin installation procedure";
constexpr char kTermsScreen[] = "Type \"AGREE\" if you understand";
constexpr char kArchiveScreen[] = "DIRECTORY CONTAINING RELEASE";
constexpr char kInstallDirScreen[] = "DIRECTORY TO INSTALL WENDMOOR";
constexpr int kScreenWaitMs = 30000;
constexpr int kLongestWorkMs = 120000;

int Install(const std::string& dosDir, const Command& c) {
    wm::test::PtySession session(PtyFor(c));
    if (!session.Started()) return Fail(session.Error());
    using namespace wm::test::keys;
    const std::pair<const char*, std::string> steps[] = {
        {kTitleScreen, " "},
        {kTermsScreen, "agree\r"},
        {kArchiveScreen, std::string(kEscNow)},  // no integrity test
        {kInstallDirScreen, dosDir + std::string(kF10)},
    };
    for (const auto& [screen, keys] : steps) {
        if (!session.WaitForText(screen, kScreenWaitMs))
            return Fail(std::string("no \"") + screen + "\" on screen:\n" + session.ScreenText());
        session.Type(keys);
    }
    const auto start = Clock::now();
    const auto end = session.WaitExit(kLongestWorkMs);
    const double seconds = SecondsSince(start);
    if (!end.exited) return Fail(c.argv[0] + " did not end; its screen:\n" + session.ScreenText());
    std::printf("%.6f %ld %d %zu\n", seconds, ChildPeakKb(), end.code, session.Received().size());
    return 0;
}

int FirstScreen(const Command& c) {
    const auto start = Clock::now();
    wm::test::PtySession session(PtyFor(c));
    if (!session.Started()) return Fail(session.Error());
    // Short waits, so the time is taken soon after the screen is complete.
    while (!session.WaitForText(kTitleScreen, 1)) {
        if (!session.Running() || SecondsSince(start) > 30) return Fail("no title screen");
    }
    std::printf("%.6f\n", SecondsSince(start));
    session.Kill(SIGKILL);
    return 0;
}

int Random(const char* path, const char* sizeText, const char* seedText) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return Fail(std::string("cannot create ") + path);
    uint64_t left = std::strtoull(sizeText, nullptr, 10);
    uint64_t state = std::strtoull(seedText, nullptr, 10) * 0x9E3779B97F4A7C15ull + 1;
    std::vector<uint64_t> buf(1 << 16);
    while (left > 0) {
        for (auto& w : buf) {  // xorshift64*
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            w = state * 0x2545F4914F6CDD1Dull;
        }
        const size_t n = left < buf.size() * 8 ? size_t(left) : buf.size() * 8;
        if (std::fwrite(buf.data(), 1, n, f) != n) return Fail(std::string("cannot write ") + path);
        left -= n;
    }
    return std::fclose(f) == 0 ? 0 : Fail(std::string("cannot write ") + path);
}

int ImageEnd(const char* path) {
    std::string error;
    const auto bytes = wmrelease::ReadWholeFile(path, &error);
    if (!bytes) return Fail(error);
    const auto end = wmrelease::ImageEnd(*bytes);
    if (!end) return Fail(std::string("no ELF or MZ header in ") + path);
    std::printf("%d\n", *end);
    return 0;
}

// Video memory and cursor as the simulated PC has them at one moment.
struct Frame {
    std::array<uint8_t, wm::kVideoBytes> video;
    int row, col;
    bool cursorVisible;
};

// Cells that differ between two frames, and whether all of them lie on
// the bar's row.
int ChangedCells(const Frame& a, const Frame& b, bool& onBarRow) {
    int changed = 0;
    onBarRow = true;
    for (int cell = 0; cell < wm::kScreenRows * wm::kScreenCols; ++cell) {
        if (a.video[2 * cell] == b.video[2 * cell] && a.video[2 * cell + 1] == b.video[2 * cell + 1]) continue;
        ++changed;
        if (cell / wm::kScreenCols != wm::kBarRow) onBarRow = false;
    }
    return changed;
}

// The presentation of one frame after another: what it adds to the file
// the presenter writes to.
long PresentedBytes(wm::host::Display& d, const Frame& f) {
    const off_t before = lseek(d.out.fd, 0, SEEK_END);
    wm::host::Present(d, f.video.data(), f.row, f.col, f.cursorVisible);
    return long(lseek(d.out.fd, 0, SEEK_END) - before);
}

int BarStep() {
    // A large first entry, so that one block moves the bar by a cell at most.
    auto entries = wm::test::SampleEntries();
    entries[0].resize(size_t(4) << 20, 0x5A);
    wm::sim::SimPc sim;
    wm::test::PlaceRelease(sim, wm::test::BuildSimRelease(entries));
    sim.SetCurrentDir("C:\\DISK");
    wm::test::TypeNewInstall(sim, "C:\\WM");
    // Each write comes after the repaint of the block before it.
    std::vector<Frame> frames;
    sim.onOp = [&](wm::sim::SimPc& s, wm::sim::Op op) {
        if (op != wm::sim::Op::Write) return;
        Frame f;
        std::memcpy(f.video.data(), s.VideoMemory(0xB800), f.video.size());
        f.row = s.CursorRow();
        f.col = s.CursorCol();
        f.cursorVisible = wm::CursorShapeVisible(s.CursorShape(), false);
        frames.push_back(f);
    };
    const auto result = wm::test::RunInstallerOn(sim);
    if (!result.exited || result.code != 0) return Fail("the installation on the simulated PC did not complete");

    for (size_t i = 1; i < frames.size(); ++i) {
        bool onBarRow = false;
        if (ChangedCells(frames[i - 1], frames[i], onBarRow) != 1 || !onBarRow) continue;
        // The terminal the pty figures use: TERM=xterm-256color, LANG=C.UTF-8.
        wm::host::TermEnv env;
        env.term = "xterm-256color";
        env.lang = "C.UTF-8";
        wm::host::Display d;
        d.caps = wm::host::DetectCaps(env);
        d.takenOver = true;
        d.sizeStale = false;
        d.rows = wm::kScreenRows;
        d.cols = wm::kScreenCols;
        FILE* out = std::tmpfile();
        if (!out) return Fail("no temporary file");
        d.out.fd = fileno(out);
        const long screen = PresentedBytes(d, frames[i - 1]);
        const long step = PresentedBytes(d, frames[i]);
        std::fclose(out);
        std::printf("%ld %ld\n", step, screen);
        return 0;
    }
    return Fail("no block grew the bar by exactly one cell");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: see the head of bench/wmbench.cpp");
    const std::string what = argv[1];
    Command c;
    if (what == "run" && ParseCommand(argc - 2, argv + 2, c)) return Run(c);
    if (what == "install" && argc > 2 && ParseCommand(argc - 3, argv + 3, c)) return Install(argv[2], c);
    if (what == "first-screen" && ParseCommand(argc - 2, argv + 2, c)) return FirstScreen(c);
    if (what == "random" && argc == 5) return Random(argv[2], argv[3], argv[4]);
    if (what == "image-end" && argc == 3) return ImageEnd(argv[2]);
    if (what == "bar-step" && argc == 2) return BarStep();
    return Fail("usage: see the head of bench/wmbench.cpp");
}
