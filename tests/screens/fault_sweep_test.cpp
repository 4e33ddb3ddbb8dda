// The fault sweep: whole installations on the simulated PC with each DOS call
// failing in turn (once, and from that call on), each read and write coming
// back short, and a disk that fills up at a range of levels, in three
// scenarios: a new installation, a new installation over the user's files,
// and an upgrade; then the cases the installation must refuse before any
// change (a read-only or directory release name, on a new installation and
// an upgrade) and a drive of 32 KB clusters holding whole clusters, with free
// space at, one cluster below and one above the installation's peak need.
// After every run the promises to the user are checked:
// - the run ended (a run that makes far more DOS calls than a clean one is
//   taken to be looping);
// - exit code 0 with the final screen only when all eighteen files are
//   complete, each equal to its entry and stamped (a failed stamp alone may
//   leave a complete file with the date of its writing);
// - a file under a release file's name is either what the user had or the
//   complete entry, never a part of it;
// - no file of the user's is lost or changed beyond the documented
//   deletions and replacements (the obsolete files and the node list only
//   once the installation completed);
// - the earlier OLD-CFG.ZIP and WENDMOR.INS are never lost;
// - nothing is written outside the installation and starting folders;
// - a case whose clean run is refused never completes, and its clean run
//   leaves the installation folder as it was.
// The table of fault points and outcomes is printed; any violation fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "install/state.h"
#include "payload/format.h"
#include "payload/program_file.h"
#include "screens/support.h"

namespace wm::test {
namespace {

using sim::Op;
using sim::SimPc;
using Files = std::map<std::string, std::string>;  // path -> bytes, every file of drive C:

const std::string kStart = "C:\\DISK";
const std::string kInstall = "C:\\WM";
const std::string kOldSettings = "C:\\DISK\r\n\r\n";  // no installation directory yet: the field is empty
const std::string kNewSettings = "C:\\DISK\r\nC:\\WM\r\n";
const std::string kEarlierBackup = "an earlier backup";
const std::string kNewBackup = "this run's backup";
const std::string kExported = "exported configuration";
constexpr int kRunaway = 99;  // the exit code the sweep gives a run that does not end

void Walk(const SimPc& sim, const std::string& dir, Files& out) {
    for (const std::string& name : sim.ListDir(dir)) {
        const std::string path = (dir.back() == '\\' ? dir : dir + "\\") + name;
        if (sim.IsDir(path)) {
            Walk(sim, path, out);
        } else {
            out[path] = *sim.FileBytes(path);
        }
    }
}

Files AllFiles(const SimPc& sim) {
    Files files;
    Walk(sim, "C:\\", files);
    return files;
}

bool Inside(const std::string& path, const std::string& dir) { return path.rfind(dir + "\\", 0) == 0; }
std::string NameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

// A DOS wildcard pattern against an 8.3 name, field by field.
bool Matches(const std::string& pattern, const std::string& name) {
    const auto fields = [](const std::string& s, bool isPattern) {
        const size_t dot = s.find('.');
        std::string base = s.substr(0, dot), ext = dot == std::string::npos ? "" : s.substr(dot + 1);
        const auto pad = [isPattern](std::string f, size_t width) {
            if (isPattern) {
                const size_t star = f.find('*');
                if (star != std::string::npos) f = f.substr(0, star) + std::string(width - star, '?');
            }
            return f + std::string(width - std::min(width, f.size()), ' ');
        };
        return pad(base, 8) + pad(ext, 3);
    };
    const std::string p = fields(pattern, true), n = fields(name, false);
    for (size_t i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

struct Scenario {
    const char* name;
    bool upgrade;
    std::function<void(SimPc&)> prepare;  // files, children and keys
    int cleanCode = 0;                    // the clean run's exit code
};

// The user's own files in the installation folder: some under release names,
// some under names the installation deletes when it completes, some it never touches.
void PutUserFiles(SimPc& sim) {
    for (const char* name : {"WM-USA.TXT", "WMHELP.IDX", "X00.EXE"})
        sim.PutFile(kInstall + "\\" + name, std::string("the user's ") + name);
    for (const char* name : {"DATABASE.DAT", "ORDER-WM.EUR", "WM3000A3.EXE"})
        sim.PutFile(kInstall + "\\" + name, std::string("obsolete ") + name);
    sim.PutFile(kInstall + "\\NODELIST.AUT", "node list");
    sim.PutFile(kInstall + "\\LETTER.TXT", "a letter");
    sim.PutFile(kInstall + "\\DATA\\MAIL.MSG", "mail");
    sim.PutFile(kInstall + "\\WENDMOR.INS", "C:\\ELSEWHERE\r\nC:\\WM\r\n");
}

void PutOldInstallation(SimPc& sim) {
    PutUserFiles(sim);
    for (const char* name : {"WM.EXE", "WMMAILER.EXE", "WMEDIT.OVR", "WMUTIL.EXE", "WM02.1", "WM03OLD.1X"})
        sim.PutFile(kInstall + "\\" + name, "old program");
    sim.PutFile(kInstall + "\\DATA\\AREA.WMX", "old program");
    sim.PutFile(kInstall + "\\WENDMOR.AUT", "old configuration");
    sim.PutFile(kInstall + "\\OLD-CFG.ZIP", kEarlierBackup);
    sim.onExec = [](SimPc& s, const sim::ExecCall& call) -> int16_t {
        if (call.tail.find("WM EXPORT") != std::string::npos) s.PutFile(kInstall + "\\WENDMOR.AUT", kExported);
        if (call.tail.find("PKZIP") != std::string::npos) s.PutFile(kInstall + "\\OLD-CFG.ZIP", kNewBackup);
        return 0;
    };
}

constexpr uint64_t kCluster = 64 * 512;

// Drive C: of 32 KB clusters that files hold whole, with this many free.
void OnClusters(SimPc& sim, uint64_t clusters) {
    sim.SetGeometry('C', 64, 512);
    sim.AllocateWholeClusters('C');
    sim.SetFreeBytes('C', clusters * kCluster);
}

void Prepare(SimPc& sim, const Scenario& scenario);

// The clusters a new installation over the user's files holds at the most,
// measured on a roomy drive. Its machine becomes ThePc() while it lives, so
// the sweep measures it before it makes any machine of its own.
uint64_t PeakClusters() {
    static const uint64_t peak = [] {
        constexpr uint64_t kRoomy = 1000;
        SimPc sim;
        Prepare(sim, {"roomy", false, [](SimPc& s) {
                          PutUserFiles(s);
                          OnClusters(s, kRoomy);
                      }});
        uint64_t least = sim.FreeBytes('C');
        sim.onOp = [&least](SimPc& s, Op) { least = std::min(least, s.FreeBytes('C')); };
        EXPECT_EQ(RunInstallerOn(sim).code, 0);
        sim.onOp = nullptr;
        return kRoomy - std::min(least, sim.FreeBytes('C')) / kCluster;
    }();
    return peak;
}

Scenario OnClustersAround(const char* name, int delta) {
    return {name, false,
            [delta](SimPc& sim) {
                PutUserFiles(sim);
                OnClusters(sim, uint64_t(int64_t(PeakClusters()) + delta));
            },
            delta < 0 ? kExitFatal : 0};
}

const Scenario kScenarios[] = {
    {"new installation", false, [](SimPc&) {}},
    {"new over user files", false, PutUserFiles},
    {"upgrade", true, PutOldInstallation},
    {"new, read-only name", false,
     [](SimPc& sim) {
         PutUserFiles(sim);
         sim.PutFile(kInstall + "\\WMHELP.IDX", "the user's WMHELP.IDX", kAttrReadOnly);
     },
     kExitFatal},
    {"new, folder name", false,
     [](SimPc& sim) {
         PutUserFiles(sim);
         sim.PutFile(kInstall + "\\MCFILES.ZIP\\INSIDE.TXT", "in a folder named like a release file");
     },
     kExitFatal},
    {"upgrade, read-only WM", true,
     [](SimPc& sim) {
         PutOldInstallation(sim);
         sim.PutFile(kInstall + "\\WM.EXE", "old program", kAttrReadOnly | kAttrArchive);
     },
     kExitFatal},
    {"upgrade, folder name", true,
     [](SimPc& sim) {
         PutOldInstallation(sim);
         sim.PutFile(kInstall + "\\WMNET.047\\INSIDE.TXT", "in a folder named like a release file");
     },
     kExitFatal},
    OnClustersAround("32K, exact need", 0),
    OnClustersAround("32K, 1 cluster short", -1),
    OnClustersAround("32K, 1 cluster more", 1),
};

void Prepare(SimPc& sim, const Scenario& scenario) {
    PrepareMachine(sim);
    sim.PutFile("C:\\OTHER\\KEEP.TXT", "elsewhere");
    sim.PutFile(kStart + "\\WENDMOR.INS", kOldSettings);
    sim.MakeDirs(kInstall);
    scenario.prepare(sim);
    TypeNewInstall(sim, kInstall);
}

// What the installation may do to a file that was there before it.
enum class May { Stay, BecomeEntry, GoOnUpgrade, GoOnCompletion, BecomeSettings, BecomeBackup, BecomeExport };

May Allowed(const Scenario& scenario, const std::string& path) {
    const std::string name = NameOf(path);
    if (name == "WENDMOR.INS" && (Inside(path, kStart) || Inside(path, kInstall))) return May::BecomeSettings;
    if (!Inside(path, kInstall)) return May::Stay;
    const bool inData = Inside(path, kInstall + "\\DATA");
    if (scenario.upgrade) {
        if (!inData) {
            for (const char* old : {"WM.EXE", "WMMAILER.EXE", "WMMAILER.OVR", "WMEDIT.EXE", "WMEDIT.OVR", "WMUTIL.EXE"})
                if (name == old) return May::GoOnUpgrade;
            for (const char* p : {"WM00*.1*", "WM01*.1*", "WM02*.1*", "WM03*.1*", "WM04*.1*", "WM05*.1*"})
                if (Matches(p, name)) return May::GoOnUpgrade;
        } else if (Matches("*.WM?", name)) {
            return May::GoOnUpgrade;
        }
        if (name == "OLD-CFG.ZIP") return May::BecomeBackup;
        if (name == "WENDMOR.AUT") return May::BecomeExport;
    }
    if (inData) return May::Stay;
    for (const char* entry : EntryNames)
        if (name == entry) return May::BecomeEntry;
    for (const char* obsolete : {"WM3000A3.EXE", "DATABASE.DAT", "DATABASE.IX", "WMNODEL.DAT", "WMNODEL.IX",
                                 "WMQUEUE.DAT", "WMQUEUE.IX", "ORDER-WM.USA", "ORDER-WM.EUR", "ORDER-WM.AUS",
                                 "NODELIST.AUT"})
        if (name == obsolete) return May::GoOnCompletion;
    return May::Stay;
}

std::string EntryContent(const std::string& name) {
    for (const auto& [entry, content] : ReleaseFiles())
        if (entry == name) return content;
    return {};
}

std::string OpName(Op op) {
    static const char* const names[] = {
        "ReadKey", "SelectDrive", "FreeSpace", "MakeDir", "ChangeDir", "Create", "Open", "Close", "Read", "Write",
        "Delete", "Seek", "GetAttr", "SetAttr", "CurrentDir", "Exec", "FindFirst", "FindNext", "Rename", "SetFileTime",
        "Commit",
    };
    return names[int(op)];
}

// A fault armed before a run, and whether it may leave a file unstamped.
struct Fault {
    std::string mode;
    std::string point;  // the call that fails, for the report
    std::function<void(SimPc&)> arm;
    bool mayMissStamp = false;
};

struct Outcome {
    std::string kind;  // "completed", "failed (200)", "kept at a screen", or a violation's kind
    std::vector<std::string> violations;
    bool tempLeft = false;
    bool keptAside = false;  // a file of the user's kept under its set-aside name
};

// The name a file is set aside under while its successor takes its name
// (the export file has one of its own: WENDMOR.$$@ is the settings file's).
std::string AsidePath(const std::string& path) {
    if (NameOf(path) == "WENDMOR.AUT") return path.substr(0, path.size() - 3) + "$$A";
    return path.substr(0, path.rfind('.') == std::string::npos || path.rfind('.') < path.rfind('\\')
                              ? path.size()
                              : path.rfind('.')) +
           ".$$@";
}

bool NotesBackupAside(const SimPc& sim) {
    for (int row = 0; row < 25; ++row)
        if (sim.RowText(row).rfind("--- NOTE: no new backup; the earlier one is in OLD-CFG.$$@", 0) == 0)
            return sim.FileBytes(kInstall + "\\OLD-CFG.$$@") == kEarlierBackup;
    return false;
}

// The promises, checked on the machine after a run that started from the
// files `before`. rerun: the run was the clean one after stopped or faulty
// ones, so it must leave no temporary or set-aside name and every file it
// replaces must be the new one.
Outcome Evaluate(const Scenario& scenario, bool mayMissStamp, const Files& before, const SimPc& sim,
                 const SimPc::RunResult& result, bool rerun) {
    Outcome out;
    auto& v = out.violations;
    const Files after = AllFiles(sim);
    // Exit code 1: complete, with the earlier backup kept under its set-aside name, as the note says.
    const bool exit0 = result.exited && (result.code == 0 || (result.code == kExitBackupAside && NotesBackupAside(sim)));
    if (result.exited && result.code == kRunaway) {
        v.push_back("did not end");
    } else if (exit0) {
        out.kind = "completed";
    } else if (result.exited && result.code == kExitFatal) {
        out.kind = "failed (200)";
    } else if (result.outOfKeys) {
        out.kind = "kept at a screen";
    } else {
        v.push_back("ended with exit code " + std::to_string(result.code));
    }

    // The final screen and the start command, and only after a complete installation.
    const std::string upgradeLine = "Upgrade to 3000 is complete.  Type \"WM\" to run Wendmoor.";
    const bool saysComplete = sim.RowText(21).rfind(upgradeLine, 0) == 0;
    const std::vector<sim::Key> ring = sim.RingKeys();
    const bool queued = ring.size() == 3 && ring[0].ch == 'W' && ring[1].ch == 'M' && ring[2].ch == '\r';
    bool complete = true;
    for (const auto& [name, content] : ReleaseFiles()) {
        const std::string path = kInstall + "\\" + name;
        const auto it = after.find(path);
        if (it == after.end() || it->second != content) {
            complete = false;
        } else if (!mayMissStamp &&
                   (sim.FileDate(path) != kReleaseDateWord || sim.FileTime(path) != kReleaseTimeWord)) {
            complete = false;
        }
    }
    if (exit0 && !complete) v.push_back("exit 0 with the release incomplete or unstamped");
    if (exit0 && scenario.cleanCode != 0) v.push_back("exit 0 where the clean run is refused");
    // A failed search for WM.EXE makes an upgrade a new installation: either end will do.
    if (exit0 && !(saysComplete || queued)) v.push_back("exit 0 without the final screen");
    if (!exit0 && (saysComplete || !ring.empty())) v.push_back("a final screen or start command without exit 0");

    for (const auto& [path, bytes] : before) {
        const auto it = after.find(path);
        const std::optional<std::string> now =
            it == after.end() ? std::nullopt : std::optional<std::string>(it->second);
        if (now == bytes) continue;
        bool fine = false;
        switch (Allowed(scenario, path)) {
            case May::Stay: break;
            case May::BecomeEntry: fine = now == EntryContent(NameOf(path)); break;
            case May::GoOnUpgrade: fine = !now || now == EntryContent(NameOf(path)); break;
            case May::GoOnCompletion:
                fine = exit0 && !now &&
                       (NameOf(path) != "NODELIST.AUT" || after.count(kInstall + "\\WMNL.AUT") != 0);
                break;
            case May::BecomeSettings: fine = now == kNewSettings; break;
            case May::BecomeBackup: fine = now == kNewBackup; break;
            case May::BecomeExport: fine = now == kExported; break;
        }
        // When DOS refuses even the rename back, the file keeps its set-aside name, whole.
        const auto aside = after.find(AsidePath(path));
        if (!fine && !now && aside != after.end() && aside->second == bytes) {
            out.keptAside = fine = true;
        }
        if (!fine) v.push_back(path + (now ? " changed" : " lost"));
    }
    for (const auto& [path, bytes] : after) {
        if (before.count(path) != 0) continue;
        const std::string name = NameOf(path);
        const bool here = Inside(path, kInstall) || Inside(path, kStart);
        if (here && name.find(".$$") != std::string::npos) {
            if (rerun) v.push_back(path + " left after the rerun");
            out.tempLeft = true;  // a temporary or set-aside file whose removal the fault refused
            continue;
        }
        bool fine = false;
        if (Inside(path, kInstall) && !EntryContent(name).empty()) fine = bytes == EntryContent(name);
        if (here && name == "WENDMOR.INS") fine = bytes == kNewSettings;
        if (path == kInstall + "\\WMNL.AUT") fine = exit0 && bytes == before.at(kInstall + "\\NODELIST.AUT");
        if (scenario.upgrade && path == kInstall + "\\OLD-CFG.ZIP") fine = bytes == kNewBackup;
        if (!fine) v.push_back(path + " written");
    }
    if (rerun && exit0) {
        for (const std::string& dir : {kStart, kInstall}) {
            const auto it = after.find(dir + "\\WENDMOR.INS");
            if (it == after.end() || it->second != kNewSettings) v.push_back(dir + "\\WENDMOR.INS not the new settings");
        }
        const auto backup = after.find(kInstall + "\\OLD-CFG.ZIP");
        if (scenario.upgrade && (backup == after.end() || (backup->second != kEarlierBackup && backup->second != kNewBackup)))
            v.push_back("OLD-CFG.ZIP neither the earlier nor the new backup");
    }
    return out;
}

// One run with the fault armed (a run that does not end is stopped).
Outcome Check(const Scenario& scenario, const Fault& fault, int budget) {
    SimPc sim;
    Prepare(sim, scenario);
    const Files before = AllFiles(sim);
    fault.arm(sim);
    int calls = 0;
    sim.onOp = [&calls, budget](SimPc& s, Op) {
        if (++calls > budget) s.DosExit(kRunaway);  // leaves the run; nothing alive here needs destroying
    };
    const SimPc::RunResult result = RunInstallerOn(sim);
    sim.onOp = nullptr;
    sim.onExec = nullptr;
    return Evaluate(scenario, fault.mayMissStamp, before, sim, result, false);
}

// The DOS error each operation fails with.
int16_t ErrorOf(Op op) {
    static const std::map<Op, int16_t> errors = {
        {Op::SelectDrive, kErrInvalidDrive}, {Op::FreeSpace, kErrInvalidDrive},  {Op::MakeDir, kErrAccessDenied},
        {Op::ChangeDir, kErrPathNotFound},   {Op::Create, kErrAccessDenied},     {Op::Open, kErrAccessDenied},
        {Op::Close, kErrInvalidHandle},      {Op::Read, kErrGeneralFailure},     {Op::Write, kErrGeneralFailure},
        {Op::Delete, kErrAccessDenied},      {Op::Seek, kErrInvalidHandle},      {Op::GetAttr, kErrFileNotFound},
        {Op::SetAttr, kErrAccessDenied},     {Op::CurrentDir, kErrInvalidDrive}, {Op::Exec, kErrFileNotFound},
        {Op::FindFirst, kErrNoMoreFiles},    {Op::FindNext, kErrNoMoreFiles},    {Op::Rename, kErrAccessDenied},
        {Op::SetFileTime, kErrInvalidHandle}, {Op::Commit, kErrGeneralFailure},
    };
    return errors.at(op);
}

// Every fault point of one scenario, from the calls a clean run makes.
std::vector<Fault> FaultPoints(const Scenario& scenario, std::map<Op, int>& calls, int& written) {
    SimPc clean;
    Prepare(clean, scenario);
    const Files before = AllFiles(clean);
    const auto result = RunInstallerOn(clean);
    EXPECT_TRUE(result.exited && result.code == scenario.cleanCode) << scenario.name << ": the clean run";
    if (scenario.cleanCode != 0) {
        // Refused before any change: the installation folder as it was.
        const Files after = AllFiles(clean);
        const auto inside = [](const Files& all) {
            Files mine;
            for (const auto& [path, bytes] : all)
                if (Inside(path, kInstall)) mine[path] = bytes;
            return mine;
        };
        EXPECT_EQ(inside(after), inside(before)) << scenario.name << ": the clean run";
        EXPECT_TRUE(clean.execs.empty()) << scenario.name << ": the clean run";
    }
    const Op ops[] = {Op::SelectDrive, Op::FreeSpace, Op::MakeDir, Op::ChangeDir, Op::Create, Op::Open,
                      Op::Close,       Op::Read,      Op::Write,   Op::Delete,    Op::Seek,   Op::GetAttr,
                      Op::SetAttr,     Op::CurrentDir, Op::Exec,   Op::FindFirst, Op::FindNext, Op::Rename,
                      Op::SetFileTime, Op::Commit};
    for (Op op : ops) calls[op] = clean.Calls(op);
    written = 0;
    for (const auto& [name, content] : ReleaseFiles()) written += int(content.size());

    std::vector<Fault> faults;
    for (Op op : ops) {
        // Only a failed stamp may leave a complete file with the date of its writing.
        const bool stamp = op == Op::Open || op == Op::SetFileTime || op == Op::Close;
        const int16_t error = ErrorOf(op);
        for (int n = 1; n <= calls[op]; ++n) {
            const std::string point = OpName(op) + " call " + std::to_string(n);
            faults.push_back({"once", point, [=](SimPc& s) { s.FailOnce(op, n, error); }, stamp});
            faults.push_back({"from then on", point, [=](SimPc& s) { s.FailFrom(op, n, error); }, stamp});
            if (op == Op::Read || op == Op::Write)
                faults.push_back({"short transfer", point, [=](SimPc& s) { s.ShortOnce(op, n, 7); }});
        }
    }
    // The disk reports plenty of room, then fills after `level` bytes.
    constexpr int kLevels = 60;
    for (int i = 0; i <= kLevels; ++i) {
        // From an empty disk to room for every entry and a little more.
        const uint64_t level = uint64_t(written + 600) * uint64_t(i) / kLevels + uint64_t(i % 3);
        faults.push_back({"disk full", std::to_string(level) + " bytes free", [level](SimPc& s) {
                              s.SetDiskFree('C', DiskFree{8, 0xFFFF, 512, 0xFFFF});
                              s.SetFreeBytes('C', level);
                          }});
    }
    return faults;
}

TEST(FaultSweep, NoFaultBreaksAPromiseToTheUser) {
    struct Row {
        int tried = 0;
        std::map<std::string, int> outcomes;
        int tempsLeft = 0;
        int keptAside = 0;
        int violations = 0;
    };
    std::map<std::pair<std::string, std::string>, Row> table;
    std::vector<std::string> modes;
    std::vector<std::string> report;
    int runs = 0;
    std::printf("\nThe 32 KB cluster cases: a peak of %llu clusters\n", static_cast<unsigned long long>(PeakClusters()));
    for (const Scenario& scenario : kScenarios) {
        std::map<Op, int> calls;
        int written = 0;
        const std::vector<Fault> faults = FaultPoints(scenario, calls, written);
        int total = 0;
        for (const auto& [op, n] : calls) total += n;
        const int budget = 4 * total + 1000;
        for (const Fault& fault : faults) {
            if (std::find(modes.begin(), modes.end(), fault.mode) == modes.end()) modes.push_back(fault.mode);
            const Outcome out = Check(scenario, fault, budget);
            Row& row = table[{scenario.name, fault.mode}];
            ++row.tried;
            ++runs;
            ++row.outcomes[out.violations.empty() ? out.kind : "violated"];
            row.tempsLeft += out.tempLeft;
            row.keptAside += out.keptAside;
            row.violations += int(out.violations.size() != 0);
            for (const std::string& what : out.violations) {
                if (report.size() < 40)
                    report.push_back(std::string(scenario.name) + ", " + fault.mode + ", " + fault.point + ": " +
                                     what);
            }
        }
    }

    std::printf("\nFault sweep: %d runs\n", runs);
    std::printf("%-22s %-15s %6s %10s %13s %17s %10s %11s %11s\n", "scenario", "mode", "tried", "completed",
                "failed (200)", "kept at a screen", "temp left", "kept aside", "violations");
    int violations = 0;
    for (const Scenario& scenario : kScenarios) {
        for (const std::string& mode : modes) {
            const auto it = table.find({scenario.name, mode});
            if (it == table.end()) continue;
            Row& row = it->second;
            std::printf("%-22s %-15s %6d %10d %13d %17d %10d %11d %11d\n", scenario.name, mode.c_str(), row.tried,
                        row.outcomes["completed"], row.outcomes["failed (200)"], row.outcomes["kept at a screen"],
                        row.tempsLeft, row.keptAside, row.violations);
            violations += row.violations;
        }
    }
    for (const std::string& line : report) std::printf("  %s\n", line.c_str());
    EXPECT_EQ(violations, 0);
    EXPECT_GT(runs, 0);
}

}  // namespace
}  // namespace wm::test

namespace wm::test {
namespace {

// ---- Stopped runs and double faults, each followed by a clean rerun -----------
// A crash stops the machine dead at one DOS call (SimPc::Crash: what was
// written since its last commit is lost, as at a power cut); two faults at
// once fail two calls of one run. Then the installation is run again with
// the same keys and nothing failing: it must complete, and put right all
// the earlier runs left (no temporary or set-aside name, every real name
// the old or the new file, whole).

constexpr int kCrashed = 98;  // the exit code a crash leaves the run with

// Every DOS call of a clean run, in order.
std::vector<Op> CleanCalls(const Scenario& scenario) {
    SimPc clean;
    Prepare(clean, scenario);
    std::vector<Op> seen;
    clean.onOp = [&seen](SimPc&, Op op) { seen.push_back(op); };
    RunInstallerOn(clean);
    clean.onOp = nullptr;
    return seen;
}

// The machine as the next run finds it, the keys typed again.
void Restart(SimPc& sim) {
    sim.onOp = nullptr;
    sim.Crash();
    sim.SetCurrentDir(kStart);
    TypeNewInstall(sim, kInstall);
}

// Runs the installer; each call numbered in `failing` fails (a call a key
// read cannot fail: it is passed by); a run past the budget is stopped.
SimPc::RunResult RunFailing(SimPc& sim, const std::set<int>& failing, int crashAt, int budget) {
    int calls = 0;
    sim.onOp = [&calls, &failing, crashAt, budget](SimPc& s, Op op) {
        ++calls;
        if (calls == crashAt) s.DosExit(kCrashed);
        if (calls > budget) s.DosExit(kRunaway);
        if (failing.count(calls) != 0 && op != Op::ReadKey) s.FailOnce(op, s.Calls(op), ErrorOf(op));
    };
    const SimPc::RunResult result = RunInstallerOn(sim);
    sim.onOp = nullptr;
    return result;
}

// Crashes at the calls given, one run each, then the clean rerun; with
// faults, one run failing those calls first. The outcome of the rerun, and
// of the faulty run.
Outcome StopThenRerun(const Scenario& scenario, const std::vector<int>& crashes, const std::set<int>& faults,
                      int budget) {
    SimPc sim;
    Prepare(sim, scenario);
    const Files before = AllFiles(sim);
    Outcome first;
    if (!faults.empty()) {
        first = Evaluate(scenario, true, before, sim, RunFailing(sim, faults, 0, budget), false);
        Restart(sim);
    }
    // A run after a crash may take a shorter way (a new installation where
    // the old program is gone) and end before the call it was to crash at.
    for (size_t i = 0; i < crashes.size(); ++i) {
        const SimPc::RunResult crashed = RunFailing(sim, {}, crashes[i], budget);
        if (i == 0 && faults.empty() && (!crashed.exited || crashed.code != kCrashed))
            first.violations.push_back("the run did not crash");
        Restart(sim);
    }
    Outcome out = Evaluate(scenario, false, before, sim, RunFailing(sim, {}, 0, budget), true);
    if (out.kind != "completed") out.violations.push_back("the rerun did not complete");
    for (const std::string& what : first.violations) out.violations.push_back("before the rerun: " + what);
    return out;
}

struct StopMode {
    std::string name;
    std::vector<int> crashes;
    std::set<int> faults;
};

// Every call crashed at; two crashes in a row (the second run crashed at
// each of a spread of points); two calls failing at once (each call with
// the next, and with the one three further on).
std::vector<StopMode> StopModes(int total) {
    std::vector<StopMode> modes;
    for (int n = 1; n <= total; ++n) modes.push_back({"crash, rerun", {n}, {}});
    for (int n = 1; n <= total; n += 3)
        for (int m = 1 + n % 7; m <= total; m += total / 8 + 1) modes.push_back({"two crashes", {n, m}, {}});
    for (int n = 1; n <= total; ++n) {
        modes.push_back({"two faults", {}, {n, n + 1}});
        modes.push_back({"two faults", {}, {n, n + 3}});
    }
    return modes;
}

// The three whole installations: the refused cases change nothing a stop
// could leave half-done, and the cluster cases are the disk-space rule's.
const Scenario* const kStopScenarios[] = {&kScenarios[0], &kScenarios[1], &kScenarios[2]};

TEST(FaultSweep, AStoppedRunIsPutRightByTheNext) {
    for (const Scenario* scenario : kStopScenarios) ASSERT_EQ(scenario->cleanCode, 0) << scenario->name;
    std::printf("\nStopped runs and double faults, each followed by a clean rerun\n");
    std::printf("%-20s %-13s %6s %11s %11s\n", "scenario", "mode", "runs", "put right", "violations");
    int violations = 0;
    int runs = 0;
    std::vector<std::string> report;
    for (const Scenario* each : kStopScenarios) {
        const Scenario& scenario = *each;
        const int total = int(CleanCalls(scenario).size());
        const int budget = 4 * total + 1000;
        std::vector<std::string> order;
        std::map<std::string, std::pair<int, int>> rows;  // mode -> runs, violations
        for (const StopMode& mode : StopModes(total)) {
            if (rows.count(mode.name) == 0) order.push_back(mode.name);
            const Outcome out = StopThenRerun(scenario, mode.crashes, mode.faults, budget);
            auto& row = rows[mode.name];
            ++row.first;
            ++runs;
            if (out.violations.empty()) continue;
            ++row.second;
            for (const std::string& what : out.violations) {
                if (report.size() >= 40) break;
                std::string at;
                for (int n : mode.crashes) at += " crash at call " + std::to_string(n);
                for (int n : mode.faults) at += " call " + std::to_string(n) + " fails";
                report.push_back(std::string(scenario.name) + ", " + mode.name + "," + at + ": " + what);
            }
        }
        for (const std::string& name : order) {
            const auto& [tried, bad] = rows[name];
            std::printf("%-20s %-13s %6d %11d %11d\n", scenario.name, name.c_str(), tried, tried - bad, bad);
            violations += bad;
        }
    }
    std::printf("%d runs\n", runs);
    for (const std::string& line : report) std::printf("  %s\n", line.c_str());
    EXPECT_EQ(violations, 0);
    EXPECT_GT(runs, 0);
}

}  // namespace
}  // namespace wm::test
