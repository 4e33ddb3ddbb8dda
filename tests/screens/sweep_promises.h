// What the fault sweeps promise the user, checked on what a run left: the
// same promises for the simulated PC and the host PC (fault_sweep_test.cpp
// tells them). The sweep's folders are on one drive, C: on the simulated PC
// and a mapped drive on the host.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "simpc/sim_pc.h"

namespace wm::test {

using Files = std::map<std::string, std::string>;  // DOS path -> bytes, every file of the drive

// The drive's folders and settings; UseDrive sets them.
extern std::string kStart;        // where the release is started
extern std::string kInstall;      // the installation folder
extern std::string kOldSettings;  // WENDMOR.INS before: no installation directory yet
extern std::string kNewSettings;  // WENDMOR.INS after
void UseDrive(char letter);
extern const std::string kEarlierBackup;
extern const std::string kNewBackup;
extern const std::string kExported;
constexpr int kRunaway = 99;  // the exit code the sweep gives a run that does not end

bool Inside(const std::string& path, const std::string& dir);
std::string NameOf(const std::string& path);
// A DOS wildcard pattern against an 8.3 name, field by field.
bool Matches(const std::string& pattern, const std::string& name);

// Where a scenario puts its files: the simulated PC's drive or a host folder.
class Disk {
public:
    virtual void PutFile(const std::string& dosPath, const std::string& bytes, uint8_t attr = 0) = 0;
    virtual void MakeDirs(const std::string& dosPath) = 0;

protected:
    ~Disk() = default;
};

// The user's own files in the installation folder: some under release names,
// some under names the installation deletes when it completes, some it never touches.
void PutUserFiles(Disk& disk);
// The user's files and an earlier installation (its WM.EXE a program the host can run).
void PutOldInstallation(Disk& disk);
// What the export (WM EXPORT) and the backup (PKZIP) leave, by the command tail.
void RunChild(const std::string& tail, Disk& disk);

struct Scenario {
    const char* name;
    bool upgrade;
    std::function<void(sim::SimPc&)> prepare;  // files, children and keys
    int cleanCode = 0;                         // the clean run's exit code
};

// What a run left, as the promises look at it.
struct Seen {
    Files files;
    std::map<std::string, std::pair<uint16_t, uint16_t>> stamps;  // path -> DOS date, time
    std::vector<std::string> rows;                               // the screen's 25 rows
    std::string ring;                                            // the keys left in the BIOS ring
};
Seen SeenOn(const sim::SimPc& sim);

struct Outcome {
    std::string kind;  // "completed", "failed (200)", "kept at a screen", or a violation's kind
    std::vector<std::string> violations;
    bool tempLeft = false;
    bool keptAside = false;  // a file of the user's kept under its set-aside name
};

// The promises, checked on what a run left after it started from the files
// `before`. rerun: the run was the clean one after stopped or faulty ones,
// so it must leave no temporary or set-aside name and every file it
// replaces must be the new one.
Outcome Evaluate(const Scenario& scenario, bool mayMissStamp, const Files& before, const Seen& seen,
                 const sim::SimPc::RunResult& result, bool rerun);

}  // namespace wm::test
