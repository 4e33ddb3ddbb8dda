// The fault sweep: whole installations on the simulated PC with each DOS call
// failing in turn (once, and from that call on), each read and write coming
// back short, and a disk that fills up at a range of levels, in three
// scenarios: a new installation, a new installation over the user's files,
// and an upgrade. After every run the promises to the user are checked:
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
// - nothing is written outside the installation and starting folders.
// The table of fault points and outcomes is printed; any violation fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

const Scenario kScenarios[] = {
    {"new installation", false, [](SimPc&) {}},
    {"new over user files", false, PutUserFiles},
    {"upgrade", true,
     [](SimPc& sim) {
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
     }},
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

    Outcome out;
    auto& v = out.violations;
    const Files after = AllFiles(sim);
    const bool exit0 = result.exited && result.code == 0;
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
        } else if (!fault.mayMissStamp &&
                   (sim.FileDate(path) != kReleaseDateWord || sim.FileTime(path) != kReleaseTimeWord)) {
            complete = false;
        }
    }
    if (exit0 && !complete) v.push_back("exit 0 with the release incomplete or unstamped");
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
    return out;
}

// Every fault point of one scenario, from the calls a clean run makes.
std::vector<Fault> FaultPoints(const Scenario& scenario, std::map<Op, int>& calls, int& written) {
    SimPc clean;
    Prepare(clean, scenario);
    const Files before = AllFiles(clean);
    const auto result = RunInstallerOn(clean);
    EXPECT_TRUE(result.exited && result.code == 0) << scenario.name << ": the clean run";
    const Op ops[] = {Op::SelectDrive, Op::FreeSpace, Op::MakeDir, Op::ChangeDir, Op::Create, Op::Open,
                      Op::Close,       Op::Read,      Op::Write,   Op::Delete,    Op::Seek,   Op::GetAttr,
                      Op::SetAttr,     Op::CurrentDir, Op::Exec,   Op::FindFirst, Op::FindNext, Op::Rename,
                      Op::SetFileTime};
    for (Op op : ops) calls[op] = clean.Calls(op);
    written = 0;
    for (const auto& [name, content] : ReleaseFiles()) written += int(content.size());

    const std::map<Op, int16_t> errors = {
        {Op::SelectDrive, kErrInvalidDrive}, {Op::FreeSpace, kErrInvalidDrive},  {Op::MakeDir, kErrAccessDenied},
        {Op::ChangeDir, kErrPathNotFound},   {Op::Create, kErrAccessDenied},     {Op::Open, kErrAccessDenied},
        {Op::Close, kErrInvalidHandle},      {Op::Read, kErrGeneralFailure},     {Op::Write, kErrGeneralFailure},
        {Op::Delete, kErrAccessDenied},      {Op::Seek, kErrInvalidHandle},      {Op::GetAttr, kErrFileNotFound},
        {Op::SetAttr, kErrAccessDenied},     {Op::CurrentDir, kErrInvalidDrive}, {Op::Exec, kErrFileNotFound},
        {Op::FindFirst, kErrNoMoreFiles},    {Op::FindNext, kErrNoMoreFiles},    {Op::Rename, kErrAccessDenied},
        {Op::SetFileTime, kErrInvalidHandle},
    };
    std::vector<Fault> faults;
    for (Op op : ops) {
        // Only a failed stamp may leave a complete file with the date of its writing.
        const bool stamp = op == Op::Open || op == Op::SetFileTime || op == Op::Close;
        const int16_t error = errors.at(op);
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
    std::printf("%-20s %-15s %6s %10s %13s %17s %10s %11s %11s\n", "scenario", "mode", "tried", "completed",
                "failed (200)", "kept at a screen", "temp left", "kept aside", "violations");
    int violations = 0;
    for (const Scenario& scenario : kScenarios) {
        for (const std::string& mode : modes) {
            const auto it = table.find({scenario.name, mode});
            if (it == table.end()) continue;
            Row& row = it->second;
            std::printf("%-20s %-15s %6d %10d %13d %17d %10d %11d %11d\n", scenario.name, mode.c_str(), row.tried,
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
