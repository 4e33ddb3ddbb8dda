#include "screens/sweep_promises.h"

#include <algorithm>
#include <optional>

#include "install/state.h"
#include "payload/format.h"
#include "payload/program_file.h"
#include "screens/support.h"

namespace wm::test {

std::string kStart, kInstall, kOldSettings, kNewSettings;

void UseDrive(char letter) {
    const std::string drive = std::string(1, letter) + ":";
    kStart = drive + "\\DISK";
    kInstall = drive + "\\WM";
    kOldSettings = kStart + "\r\n\r\n";  // the field is empty
    kNewSettings = kStart + "\r\n" + kInstall + "\r\n";
}

// C: until a sweep says otherwise.
[[maybe_unused]] const bool kOnDriveC = (UseDrive('C'), true);

const std::string kEarlierBackup = "an earlier backup";
const std::string kNewBackup = "this run's backup";
const std::string kExported = "exported configuration";

bool Inside(const std::string& path, const std::string& dir) { return path.rfind(dir + "\\", 0) == 0; }
std::string NameOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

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

void PutUserFiles(Disk& disk) {
    for (const char* name : {"WM-USA.TXT", "WMHELP.IDX", "X00.EXE"})
        disk.PutFile(kInstall + "\\" + name, std::string("the user's ") + name);
    for (const char* name : {"DATABASE.DAT", "ORDER-WM.EUR", "WM3000A3.EXE"})
        disk.PutFile(kInstall + "\\" + name, std::string("obsolete ") + name);
    disk.PutFile(kInstall + "\\NODELIST.AUT", "node list");
    disk.PutFile(kInstall + "\\LETTER.TXT", "a letter");
    disk.PutFile(kInstall + "\\DATA\\MAIL.MSG", "mail");
    disk.PutFile(kInstall + "\\WENDMOR.INS", "C:\\ELSEWHERE\r\nC:\\WM\r\n");
}

void PutOldInstallation(Disk& disk) {
    PutUserFiles(disk);
    for (const char* name : {"WM.EXE", "WMMAILER.EXE", "WMEDIT.OVR", "WMUTIL.EXE", "WM02.1", "WM03OLD.1X"})
        disk.PutFile(kInstall + "\\" + name, "#!old program");
    disk.PutFile(kInstall + "\\DATA\\AREA.WMX", "#!old program");
    disk.PutFile(kInstall + "\\WENDMOR.AUT", "old configuration");
    disk.PutFile(kInstall + "\\OLD-CFG.ZIP", kEarlierBackup);
}

void RunChild(const std::string& tail, Disk& disk) {
    if (tail.find("WM EXPORT") != std::string::npos) disk.PutFile(kInstall + "\\WENDMOR.AUT", kExported);
    if (tail.find("PKZIP") != std::string::npos) disk.PutFile(kInstall + "\\OLD-CFG.ZIP", kNewBackup);
}

namespace {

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

// The name a file is set aside under while its successor takes its name
// (the export file has one of its own: WENDMOR.$$@ is the settings file's).
std::string AsidePath(const std::string& path) {
    if (NameOf(path) == "WENDMOR.AUT") return path.substr(0, path.size() - 3) + "$$A";
    return path.substr(0, path.rfind('.') == std::string::npos || path.rfind('.') < path.rfind('\\')
                              ? path.size()
                              : path.rfind('.')) +
           ".$$@";
}

bool NotesBackupAside(const Seen& seen) {
    for (const std::string& row : seen.rows)
        if (row.rfind("--- NOTE: no new backup; the earlier one is in OLD-CFG.$$@", 0) == 0) {
            const auto it = seen.files.find(kInstall + "\\OLD-CFG.$$@");
            return it != seen.files.end() && it->second == kEarlierBackup;
        }
    return false;
}

}  // namespace

Outcome Evaluate(const Scenario& scenario, bool mayMissStamp, const Files& before, const Seen& seen,
                 const sim::SimPc::RunResult& result, bool rerun) {
    Outcome out;
    auto& v = out.violations;
    const Files& after = seen.files;
    // Exit code 1: complete, with the earlier backup kept under its set-aside name, as the note says.
    const bool exit0 = result.exited && (result.code == 0 || (result.code == kExitBackupAside && NotesBackupAside(seen)));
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
    const bool saysComplete = seen.rows.size() > 21 && seen.rows[21].rfind(upgradeLine, 0) == 0;
    const std::string& ring = seen.ring;
    const bool queued = ring == "WM\r";
    std::string incomplete;  // the first release file missing, different or unstamped, and how
    for (const auto& [name, content] : ReleaseFiles()) {
        const std::string path = kInstall + "\\" + name;
        const auto it = after.find(path);
        if (!incomplete.empty()) break;
        if (it == after.end()) {
            incomplete = name + " missing";
        } else if (it->second != content) {
            incomplete = name + " not the entry";
        } else if (!mayMissStamp &&
                   seen.stamps.at(path) != std::make_pair(kReleaseDateWord, kReleaseTimeWord)) {
            incomplete = name + " unstamped";
        }
    }
    const bool complete = incomplete.empty();
    if (exit0 && !complete) v.push_back("exit 0 with the release incomplete or unstamped (" + incomplete + ")");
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

Seen SeenOn(const sim::SimPc& sim) {
    Seen seen;
    std::function<void(const std::string&)> walk = [&](const std::string& dir) {
        for (const std::string& name : sim.ListDir(dir)) {
            const std::string path = (dir.back() == '\\' ? dir : dir + "\\") + name;
            if (sim.IsDir(path)) {
                walk(path);
            } else {
                seen.files[path] = *sim.FileBytes(path);
                seen.stamps[path] = {sim.FileDate(path), sim.FileTime(path)};
            }
        }
    };
    walk(kStart.substr(0, 2) + "\\");
    for (int row = 0; row < 25; ++row) seen.rows.push_back(sim.RowText(row));
    for (const sim::Key& key : sim.RingKeys()) seen.ring += char(key.ch);
    return seen;
}

}  // namespace wm::test
