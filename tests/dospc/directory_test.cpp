// Where a DOS installation goes and what it leaves behind, on DOSBox and
// DOSBox-X, each run compared with the simulated PC on the same keys (exit
// code, every cell, the keyboard ring, every file) and checked for what the
// user must see:
// - a drive alone is its root and an empty field the current folder, for
//   the probe and the files alike;
// - a try that fails moves the installer nowhere;
// - an export that cannot run (no COMSPEC) is said, the earlier export kept;
// - keys waiting in the ring give way to the start command.
// Where the emulators are not a real DOS PC:
// - drive A: is a host folder mounted as a floppy drive on DOSBox and a FAT
//   image on DOSBox-X; neither has a floppy that could be missing or
//   write-protected, so the failed try is a missing folder;
// - with COMSPEC unset a real COMMAND.COM could not reload its transient
//   part after the program and would stop the batch; the emulators' shells
//   are built in and go on, so the harness can read the outcome;
// - the ring's keys are put there by STUFF.COM (INT 16h, function 05h, as an
//   AT BIOS has it) before the program starts, rather than typed during the
//   extraction, which takes well under a second here; reading its keys from
//   a redirected input, the program leaves the ring alone until the end, so
//   they wait there as keys typed during the work would.
#include <gtest/gtest.h>

#include "dos_machines.h"

namespace wm::dostest {
namespace {

const std::string kNotExported = "--- NOTE: the configuration was not exported";
const std::string kNoBackup = "--- NOTE: no new backup of the configuration in OLD-CFG.ZIP";

// The release in C:\REL, started there.
DosRun InRel() {
    DosRun run;
    run.startDir = "C:\\REL";
    run.files["C:\\REL\\WM3000A3.EXE"] = Release();
    return run;
}

std::string Row(const DosOutcome& out, int row) {
    std::string text;
    for (int col = 0; col < 80; ++col) text += char(out.screen[size_t(row * 80 + col) * 2]);
    return text;
}

std::string Ring(const DosOutcome& out) {
    std::string keys;
    for (const RingKey& k : out.ring) keys += {char(k.ch), char('0' + k.scan)};
    return keys;
}

bool Has(const DosOutcome& out, const std::string& path) { return out.files.count(path) != 0; }

struct Case {
    const char* name;
    DosRun (*make)();
    void (*check)(const DosOutcome&);  // what the DOS machine must show
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"RootTypedInAFolder",
     [] {
         DosRun r = InRel();
         r.files["C:\\REL\\TE$T.$$$"] = "not probed";
         r.keys = kToInstallDir + "C:\\" + kF10;
         return r;
     },
     [](const DosOutcome& out) {
         EXPECT_EQ(out.exitCode, 0);
         EXPECT_TRUE(Has(out, "C:\\WM.EXE"));
         EXPECT_FALSE(Has(out, "C:\\REL\\WM.EXE"));
         EXPECT_EQ(out.files.at("C:\\REL\\WM3000A3.EXE").bytes, Release()) << "not deleted as obsolete";
         EXPECT_EQ(out.files.at("C:\\REL\\TE$T.$$$").bytes, "not probed");
         EXPECT_EQ(out.files.at("C:\\REL\\WENDMOR.INS").bytes, "C:\\REL\r\nC:\r\n");
         EXPECT_EQ(out.files.at("C:\\WENDMOR.INS").bytes, "C:\\REL\r\nC:\r\n");
     }},
    {"EmptyFieldIsTheCurrentFolder",
     [] {
         DosRun r = InRel();
         r.files["C:\\TE$T.$$$"] = "not probed";
         r.keys = kToInstallDir + kF10;
         return r;
     },
     [](const DosOutcome& out) {
         EXPECT_EQ(out.exitCode, 0);
         EXPECT_TRUE(Has(out, "C:\\REL\\WM.EXE"));
         EXPECT_FALSE(Has(out, "C:\\WM.EXE"));
         EXPECT_FALSE(Has(out, "C:\\REL\\TE$T.$$$"));
         EXPECT_EQ(out.files.at("C:\\TE$T.$$$").bytes, "not probed");
         EXPECT_EQ(out.files.at("C:\\REL\\WENDMOR.INS").bytes, "C:\\REL\r\n\r\n");
     }},
    {"FailedTryOnAnotherDriveThenARelativeOne",
     [] {
         DosRun r = InRel();
         r.floppyA = true;
         r.keys = kToInstallDir + "A:\\NOPE\\X" + kF10 + "WM";
         for (int i = 0; i < 7; ++i) r.keys += kDel;
         r.keys += kF10;
         return r;
     },
     [](const DosOutcome& out) {
         EXPECT_EQ(out.exitCode, 0);
         EXPECT_TRUE(Has(out, "C:\\REL\\WM\\WM.EXE"));
         EXPECT_EQ(out.files.at("C:\\REL\\WENDMOR.INS").bytes, "C:\\REL\r\nWM\r\n");
         EXPECT_EQ(out.files.at("C:\\REL\\WM\\WENDMOR.INS").bytes, "C:\\REL\r\nWM\r\n");
         for (const auto& [path, f] : out.files) EXPECT_NE(path.rfind("A:\\", 0), 0u) << path << " written";
     }},
    {"UpgradeWithoutComspec",
     [] {
         DosRun r;
         r.files["C:\\WM3000A3.EXE"] = Release();
         r.files["C:\\WENDMOOR\\WM.EXE"] = ExportProgram();
         r.files["C:\\WENDMOOR\\WENDMOR.AUT"] = "earlier export\r\n";
         r.files["C:\\WENDMOOR\\OLD-CFG.ZIP"] = "earlier backup\r\n";
         r.files["C:\\WENDMOR.INS"] = "C:\r\nC:\\WENDMOOR\r\n";
         r.keys = kToInstallDir + kF10;
         r.zipOnPath = true;
         r.comspecUnset = true;
         return r;
     },
     [](const DosOutcome& out) {
         EXPECT_EQ(out.exitCode, 0);
         EXPECT_EQ(out.files.at("C:\\WENDMOOR\\WENDMOR.AUT").bytes, "earlier export\r\n");
         EXPECT_EQ(out.files.at("C:\\WENDMOOR\\OLD-CFG.ZIP").bytes, "earlier backup\r\n");
         EXPECT_FALSE(Has(out, "C:\\WENDMOOR\\WENDMOR.$$A"));
         EXPECT_EQ(Row(out, 1).substr(0, 68), kNotExported + std::string(68 - kNotExported.size(), ' '));
         EXPECT_EQ(Row(out, 2).substr(0, kNoBackup.size()), kNoBackup);
         EXPECT_EQ(Row(out, 21).substr(0, 28), "Upgrade to 3000 is complete.");
     }},
    {"KeysTypedAheadGiveWayToTheStartCommand",
     [] {
         DosRun r = InRel();
         r.ringKeys = "dir";
         r.keys = kToInstallDir + "C:\\WM" + kF10;
         return r;
     },
     [](const DosOutcome& out) {
         EXPECT_EQ(out.exitCode, 0);
         EXPECT_EQ(Ring(out), "W0M0\r0");
     }},
    {"AFullRingGivesWayToTheStartCommand",
     [] {
         DosRun r = InRel();
         r.ringKeys = std::string(20, 'x');
         r.keys = kToInstallDir + "C:\\WM" + kF10;
         return r;
     },
     [](const DosOutcome& out) {
         EXPECT_EQ(out.exitCode, 0);
         EXPECT_EQ(Ring(out), "W0M0\r0");
     }},
};

class DirectoryOnDosBox : public ::testing::TestWithParam<Case> {};
class DirectoryOnDosBoxX : public ::testing::TestWithParam<Case> {};

// The case on the machine, what it must show, then the simulated PC's run.
void RunCase(const Case& c, DosOutcome (*machine)(const DosRun&)) {
    const DosRun run = c.make();
    const DosOutcome dos = machine(run);
    c.check(dos);
    EXPECT_EQ(Differences(dos, RunOnSim(run)), "") << dos.log;
}

TEST_P(DirectoryOnDosBox, ShowsItAndMatchesTheSimulatedPc) {
    SkipOrFail(DosBoxMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    RunCase(GetParam(), RunOnDosBox);
}

TEST_P(DirectoryOnDosBoxX, ShowsItAndMatchesTheSimulatedPc) {
    SkipOrFail(DosBoxXMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    RunCase(GetParam(), RunOnDosBoxX);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Release, DirectoryOnDosBox, ::testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Release, DirectoryOnDosBoxX, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace wm::dostest
