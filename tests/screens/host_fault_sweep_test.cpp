// The fault sweep on the host PC: whole installations in temporary folders
// (drive D:), each system call of the host's DOS side failing in turn with
// the errors a disk gives (once, and from that call on), each read and
// write coming back short, in three scenarios: a new installation, one over
// the user's files, and an upgrade. The promises are the simulated PC's
// (sweep_promises.h). Each run is a child process, so that the installer's
// end (_exit) ends only it; its calls go through the host PC's call table,
// where the faults are set, and its children (the export and zip) are stood
// in for. A run that is stopped at its end-of-input exit code 200 counts as
// failed (200): the host has no separate "kept at a screen".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "harness/paths.h"
#include "harness/sys_faults.h"
#include "hostpc/host_dos_convert.h"
#include "hostpc/host_pc.h"
#include "hostpc/host_sys.h"
#include "hostshell/host_commands.h"
#include "pc/keyboard.h"
#include "screens/support.h"
#include "screens/sweep_promises.h"

namespace wm::test {
namespace {

namespace fs = std::filesystem;
using wm::host::gSys;

constexpr char kDrive = 'D';
constexpr int kParallel = 12;     // children at once
constexpr unsigned kAlarmS = 20;  // a run still going then does not end
constexpr pid_t kStandInPid = 0x7FFFFFF0;

// A host folder as drive D:.
class HostDisk final : public Disk {
public:
    explicit HostDisk(std::string root) : root_(std::move(root)) {}
    std::string HostPath(const std::string& dosPath) const {
        std::string host = root_;
        for (char c : dosPath.substr(2)) host += c == '\\' ? '/' : c;
        return host;
    }
    void PutFile(const std::string& dosPath, const std::string& bytes, uint8_t attr) override {
        const std::string host = HostPath(dosPath);
        fs::create_directories(fs::path(host).parent_path());
        std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
        const bool program = dosPath.size() > 4 && dosPath.compare(dosPath.size() - 4, 4, ".EXE") == 0;
        mode_t mode = program ? 0755 : 0644;
        if ((attr & kAttrReadOnly) != 0) mode &= 0555;
        chmod(host.c_str(), mode);
    }
    void MakeDirs(const std::string& dosPath) override { fs::create_directories(HostPath(dosPath)); }

private:
    std::string root_;
};

struct HostScenario {
    Scenario promises;  // name, upgrade, clean exit code
    void (*files)(Disk&);
};

void NoUserFiles(Disk&) {}

const HostScenario kHostScenarios[] = {
    {{"new installation", false, nullptr}, NoUserFiles},
    {{"new over user files", false, nullptr}, PutUserFiles},
    {{"upgrade", true, nullptr}, PutOldInstallation},
};

// What the child leaves for its parent at its end.
struct Report {
    uint8_t video[4000];
    char ring[40];
};
Report* gReports = nullptr;  // kParallel of them, shared with the children

// The child's own: set after the fork.
Report* gMine = nullptr;
wm::host::HostPc* gPc = nullptr;
std::string gRelease;  // the running file's host path
HostDisk* gDisk = nullptr;

void ReportAndExit(int code) {
    std::memcpy(gMine->video, gPc->VideoMemory(), sizeof gMine->video);
    size_t n = 0;
    uint8_t copy[wm::kBdaSize];  // read, not taken: the ring stays as the run left it
    std::memcpy(copy, gPc->BiosDataArea(), sizeof copy);
    const wm::BdaMemory bda{copy};
    for (wm::RingKey key; n + 1 < sizeof gMine->ring && wm::KeyRingIntact(bda) && wm::KeyRingPop(bda, key);)
        gMine->ring[n++] = char(key.ch);
    gMine->ring[n] = 0;
    _exit(code);
}

// The release is the running file.
ssize_t ReleaseLink(const char* path, char* out, size_t size) {
    if (std::strcmp(path, "/proc/self/exe") != 0) return wm::host::kRealSysCalls.readlink(path, out, size);
    const size_t n = std::min(size, gRelease.size());
    std::memcpy(out, gRelease.data(), n);
    return ssize_t(n);
}

// The export (the product's WM.EXE) and zip, stood in for.
int StandInSpawn(pid_t* child, const char* file, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                 char* const argv[], char* const[]) {
    std::string tail = std::strcmp(fs::path(file).filename().c_str(), "zip") == 0 ? "PKZIP" : "WM";
    for (int i = 1; argv[i] != nullptr; ++i) tail += std::string(" ") + argv[i];
    RunChild(tail, *gDisk);
    *child = kStandInPid;
    return 0;
}

pid_t StandInWait(pid_t child, int* status, int options) {
    if (child != kStandInPid) return wm::host::kRealSysCalls.waitpid(child, status, options);
    *status = 0;
    return child;
}

// A fault set before a run.
struct HostFault {
    std::string mode;
    std::string point;
    Sys call;
    int n;
    int err;  // 0: a short transfer
    bool fromThenOn;
};

// Only a failed stamp may leave a complete file with the date of its
// writing: a failed open for it (the open itself, or a look-up of the name
// on its way), the stamp, or the close that sets it.
bool MayMissStamp(Sys call) {
    return call == Sys::Futimens || call == Sys::Close || call == Sys::Open || call == Sys::Stat ||
           call == Sys::Lstat || call == Sys::Opendir || call == Sys::Readdir;
}

// The run in the child: never returns.
[[noreturn]] void RunChildInstaller(const std::string& root, const std::string& keys, SysFaults& faults,
                                    const HostFault* fault, Report* report) {
    // The clean run, alone, counts where its parent reads.
    if (fault != nullptr) faults.CountInThisProcess();
    alarm(kAlarmS);
    const int in = open(keys.c_str(), O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || dup2(in, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(97);
    setenv("WM_DRIVE_D", root.c_str(), 1);
    unsetenv("COMSPEC");
    static HostDisk disk(root);
    disk = HostDisk(root);
    gDisk = &disk;
    HostDisk here(root);
    if (chdir(here.HostPath(kStart).c_str()) != 0) _exit(97);
    gRelease = here.HostPath(kStart + "\\WM3000A3.EXE");
    gMine = report;
    static wm::host::HostPc pc;
    gPc = &pc;
    if (fault != nullptr) {
        if (fault->err != 0) {
            faults.Fail(fault->call, fault->n, fault->err, fault->fromThenOn);
        } else {
            faults.Shorten(fault->call, fault->n, 7);
        }
    }
    char name[] = "WM3000A3.EXE";
    char* argv[] = {name, nullptr};
    pc.StartDos(1, argv);
    wm::host::InstallCommands(pc);
    pc.StartTerminal(wm::kInputEnded);
    wm::SetPc(pc);
    wm::ResetInstallerState();
    wm::RunInstaller();
}

struct Prepared {
    std::string root;
    std::string keys;
    Files before;
};

Seen SeenOnHost(const std::string& root, const Report& report) {
    Seen seen;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::string dos = std::string(1, kDrive) + ":";
        for (char c : "/" + fs::relative(e.path(), root).string()) dos += c == '/' ? '\\' : c;
        seen.files[dos] = ReadWholeFile(e.path());
        struct stat st;
        uint16_t date = 0, time = 0;
        if (stat(e.path().c_str(), &st) == 0) wm::host::DosDateTime(st.st_mtime, date, time);
        seen.stamps[dos] = {date, time};
    }
    for (int row = 0; row < 25; ++row) {
        std::string text;
        for (int col = 0; col < 80; ++col) text += char(report.video[(row * 80 + col) * 2]);
        seen.rows.push_back(text);
    }
    seen.ring = report.ring;
    return seen;
}

class HostSweep {
public:
    HostSweep() {
        UseDrive(kDrive);
        void* at = mmap(nullptr, sizeof(Report) * kParallel, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(at, MAP_FAILED);
        gReports = static_cast<Report*>(at);
        gSys.readlink = ReleaseLink;
        gSys.spawn = StandInSpawn;
        gSys.waitpid = StandInWait;
        gSys.exit = ReportAndExit;
        // Nothing here outlives a power cut, so the disk need not wait (faults still reach each call).
        gSys.fsync = [](int) { return 0; };
        faults_ = std::make_unique<SysFaults>();
        static const std::string release = [] {
            const Bytes bytes = BuildSimRelease();
            return std::string(bytes.begin(), bytes.end());
        }();
        release_ = release;
        base_ = MakeTempDir("hostsweep");
    }
    ~HostSweep() {
        faults_.reset();
        gSys = wm::host::kRealSysCalls;
        munmap(gReports, sizeof(Report) * kParallel);
        UseDrive('C');
        fs::remove_all(base_);
    }

    Prepared Prepare(const HostScenario& scenario, int slot) {
        Prepared p;
        p.root = base_ + "/D" + std::to_string(slot);
        fs::remove_all(p.root);
        fs::create_directories(p.root);
        HostDisk disk(p.root);
        disk.PutFile(kStart + "\\WM3000A3.EXE", release_, 0);
        disk.PutFile(std::string(1, kDrive) + ":\\OTHER\\KEEP.TXT", "elsewhere", 0);
        disk.PutFile(kStart + "\\WENDMOR.INS", kOldSettings, 0);
        disk.MakeDirs(kInstall);
        scenario.files(disk);
        p.keys = base_ + "/keys" + std::to_string(slot);
        std::ofstream(p.keys, std::ios::binary) << " agree\r" << "\x1b[27u" << kInstall << "\x1b[21~";
        p.before = SeenOnHost(p.root, Report{}).files;
        return p;
    }

    // Runs the scenario once per fault (the clean run for nullptr), kParallel at a time.
    std::vector<Outcome> Run(const HostScenario& scenario, const std::vector<const HostFault*>& faults) {
        std::vector<Outcome> outcomes(faults.size());
        for (size_t first = 0; first < faults.size(); first += kParallel) {
            const size_t count = std::min<size_t>(kParallel, faults.size() - first);
            std::vector<Prepared> runs;
            std::vector<pid_t> children;
            for (size_t k = 0; k < count; ++k) {
                runs.push_back(Prepare(scenario, int(k)));
                gReports[k] = Report{};
                std::fflush(nullptr);
                const pid_t child = fork();
                if (child == 0) RunChildInstaller(runs[k].root, runs[k].keys, *faults_, faults[first + k], &gReports[k]);
                children.push_back(child);
            }
            for (size_t k = 0; k < count; ++k) {
                int status = 0;
                while (waitpid(children[k], &status, 0) < 0 && errno == EINTR) {
                }
                sim::SimPc::RunResult result;
                result.exited = WIFEXITED(status);
                result.code = WIFEXITED(status) ? WEXITSTATUS(status) : kRunaway;
                if (!result.exited) result.exited = true;  // ended by the alarm: did not end
                const HostFault* fault = faults[first + k];
                outcomes[first + k] = Evaluate(scenario.promises, fault != nullptr && MayMissStamp(fault->call),
                                               runs[k].before, SeenOnHost(runs[k].root, gReports[k]), result, false);
            }
        }
        return outcomes;
    }

    SysFaults& faults() { return *faults_; }

private:
    std::unique_ptr<SysFaults> faults_;
    std::string release_;
    std::string base_;
};

// Calls that only look (a clean run makes hundreds of them), and the most
// of each one the sweep fails.
bool Lookup(Sys call) {
    return call == Sys::Stat || call == Sys::Lstat || call == Sys::Access || call == Sys::Opendir ||
           call == Sys::Readdir || call == Sys::Closedir;
}
constexpr int kLookups = 25;

// The errors each call is given: what the host may answer there.
std::vector<int> ErrorsOf(Sys call) {
    std::vector<int> errors = {EIO, EACCES};
    if (call == Sys::Write || call == Sys::Open || call == Sys::Mkdir || call == Sys::Rename ||
        call == Sys::Ftruncate)
        errors.insert(errors.end(), {ENOSPC, EFBIG});
    if (call == Sys::Open || call == Sys::Read || call == Sys::Write || call == Sys::Ftruncate ||
        call == Sys::Fsync || call == Sys::Close || call == Sys::Waitpid)
        errors.push_back(EINTR);
    return errors;
}

const char* ErrName(int err) {
    switch (err) {
        case EIO: return "EIO";
        case EACCES: return "EACCES";
        case ENOSPC: return "ENOSPC";
        case EFBIG: return "EFBIG";
        case EINTR: return "EINTR";
        default: return "?";
    }
}

class HostFaultSweep : public ::testing::TestWithParam<int> {};

TEST_P(HostFaultSweep, NoFaultBreaksAPromiseToTheUser) {
    const HostScenario& scenario = kHostScenarios[GetParam()];
    HostSweep sweep;
    const Outcome clean = sweep.Run(scenario, {nullptr})[0];
    ASSERT_EQ(clean.kind, "completed") << scenario.promises.name << ": the clean run";
    ASSERT_TRUE(clean.violations.empty()) << clean.violations[0];
    std::map<Sys, int> calls;
    for (int c = 0; c < int(Sys::Count); ++c) calls[Sys(c)] = sweep.faults().Calls(Sys(c));
    std::vector<HostFault> faults;
    for (const auto& [call, n] : calls) {
        // Every call that moves data or changes the disk; of the many
        // look-ups a spread (the first, the last, and evenly between).
        const int step = Lookup(call) ? std::max(1, (n + kLookups - 2) / (kLookups - 1)) : 1;
        for (int k = 1; k <= n; k = k == n || k + step <= n ? k + step : n) {
            const std::string point = std::string(SysName(call)) + " call " + std::to_string(k);
            for (int err : ErrorsOf(call)) {
                faults.push_back({std::string(ErrName(err)) + " once", point, call, k, err, false});
                // An interruption does not last.
                if (err != EINTR) faults.push_back({std::string(ErrName(err)) + " on", point, call, k, err, true});
            }
            if (call == Sys::Read || call == Sys::Write) faults.push_back({"short", point, call, k, 0, false});
        }
    }
    std::vector<const HostFault*> points;
    for (const HostFault& f : faults) points.push_back(&f);
    const std::vector<Outcome> outcomes = sweep.Run(scenario, points);

    struct Row {
        int tried = 0, completed = 0, failed = 0, tempsLeft = 0, keptAside = 0, violations = 0;
    };
    std::vector<std::string> modes;
    std::map<std::string, Row> table;
    std::vector<std::string> report;
    for (size_t i = 0; i < faults.size(); ++i) {
        const Outcome& out = outcomes[i];
        if (table.count(faults[i].mode) == 0) modes.push_back(faults[i].mode);
        Row& row = table[faults[i].mode];
        ++row.tried;
        row.completed += out.violations.empty() && out.kind == "completed";
        row.failed += out.violations.empty() && out.kind == "failed (200)";
        row.tempsLeft += out.tempLeft;
        row.keptAside += out.keptAside;
        row.violations += !out.violations.empty();
        for (const std::string& what : out.violations)
            if (report.size() < 40) report.push_back(faults[i].mode + ", " + faults[i].point + ": " + what);
    }
    std::printf("\nHost fault sweep, %s: %zu runs; the clean run's calls:", scenario.promises.name, faults.size());
    for (const auto& [call, n] : calls)
        if (n > 0) std::printf(" %s %d", SysName(call), n);
    std::printf("\n%-22s %-14s %6s %10s %13s %10s %11s %11s\n", "scenario", "mode", "tried", "completed",
                "failed (200)", "temp left", "kept aside", "violations");
    int violations = 0;
    for (const std::string& mode : modes) {
        const Row& row = table[mode];
        std::printf("%-22s %-14s %6d %10d %13d %10d %11d %11d\n", scenario.promises.name, mode.c_str(), row.tried,
                    row.completed, row.failed, row.tempsLeft, row.keptAside, row.violations);
        violations += row.violations;
    }
    for (const std::string& line : report) std::printf("  %s\n", line.c_str());
    EXPECT_EQ(violations, 0);
    EXPECT_GT(faults.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, HostFaultSweep, ::testing::Range(0, int(std::size(kHostScenarios))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = kHostScenarios[info.param].promises.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace wm::test
