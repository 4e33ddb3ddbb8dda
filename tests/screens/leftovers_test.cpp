// What a stopped run leaves under the installer's own names, put right by
// the next run before its first screen (the starting folder) and once the
// installation folder is chosen; and every file on the disk before it takes
// its name, so that a power cut after the end loses nothing.
#include <string>
#include <vector>

#include "install/state.h"
#include "screens/support.h"

namespace wm::test {
namespace {

const std::string kWholeZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');  // an empty archive
const std::string kCutZip = std::string("PK\x03\x04", 4) + "cut short";

struct File {
    const char* name;
    std::string bytes;
};

struct LeftoverCase {
    const char* name;
    std::vector<File> before;  // in C:\DISK, beside the release
    std::vector<File> after;   // every file of C:\DISK but the release
};

class Leftovers : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(Leftovers, AreTakenBackOrRemovedBeforeTheFirstScreen) {
    const LeftoverCase& c = GetParam();
    sim::SimPc sim;
    PrepareMachine(sim);
    for (const File& f : c.before) sim.PutFile(std::string("C:\\DISK\\") + f.name, f.bytes);
    RunStartupOn(sim);

    std::vector<std::string> expected;
    for (const File& f : c.after) expected.push_back(f.name);
    expected.push_back("WM3000A3.EXE");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sim.ListDir("C:\\DISK"), expected);
    for (const File& f : c.after) EXPECT_EQ(sim.FileBytes(std::string("C:\\DISK\\") + f.name), f.bytes) << f.name;
}

const std::string kSettings = "C:\\SAVED\r\nC:\\WM\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Leftovers,
    ::testing::Values(
        LeftoverCase{"SettingsSetAsideComeBack", {{"WENDMOR.$$@", kSettings}, {"WENDMOR.$$$", "new, cut"}},
                     {{"WENDMOR.INS", kSettings}}},
        LeftoverCase{"SettingsReplacedLoseTheirOldCopy", {{"WENDMOR.$$@", "old"}, {"WENDMOR.INS", kSettings}},
                     {{"WENDMOR.INS", kSettings}}},
        LeftoverCase{"BackupSetAsideComesBack", {{"OLD-CFG.$$@", kWholeZip}}, {{"OLD-CFG.ZIP", kWholeZip}}},
        LeftoverCase{"BackupCutShortGivesWayToTheEarlierOne",
                     {{"OLD-CFG.$$@", kWholeZip}, {"OLD-CFG.ZIP", kCutZip}}, {{"OLD-CFG.ZIP", kWholeZip}}},
        LeftoverCase{"BackupReplacedLosesItsOldCopy", {{"OLD-CFG.$$@", "earlier"}, {"OLD-CFG.ZIP", kWholeZip}},
                     {{"OLD-CFG.ZIP", kWholeZip}}},
        LeftoverCase{"AReleaseFileComesBack", {{"WM.$$@", "old program"}, {"WM.$$$", "cut"}},
                     {{"WM.EXE", "old program"}}},
        // MCFILES.ZIP and MCFILES.LST share MCFILES.$$@; the archive is replaced first.
        LeftoverCase{"ASharedNameGoesToTheFirstMissing", {{"MCFILES.$$@", "old archive"}},
                     {{"MCFILES.ZIP", "old archive"}}},
        LeftoverCase{"ASharedNameGoesToTheOneStillMissing",
                     {{"MCFILES.$$@", "old list"}, {"MCFILES.ZIP", "new archive"}},
                     {{"MCFILES.LST", "old list"}, {"MCFILES.ZIP", "new archive"}}},
        LeftoverCase{"ASharedNameWithBothWholeGoes",
                     {{"MCFILES.$$@", "old"}, {"MCFILES.ZIP", "new archive"}, {"MCFILES.LST", "new list"}},
                     {{"MCFILES.LST", "new list"}, {"MCFILES.ZIP", "new archive"}}},
        LeftoverCase{"TheUsersOwnNamesStay", {{"LETTER.$$@", "mine"}, {"NOTES.$$$", "mine too"}},
                     {{"LETTER.$$@", "mine"}, {"NOTES.$$$", "mine too"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Leftovers, SettingsSetAsideAreTheOnesRead) {
    sim::SimPc sim;
    PrepareMachine(sim);
    sim.PutFile("C:\\DISK\\WENDMOR.$$@", kSettings);
    RunStartupOn(sim);
    EXPECT_TRUE(Equal(SourceDir, "C:\\SAVED"));
    EXPECT_TRUE(Equal(InstallDir, "C:\\WM"));
}

// WM.EXE set aside by a stopped upgrade: back before the screen decides
// between an upgrade and a new installation, so the export still runs.
TEST(Leftovers, InTheInstallationFolderBeforeTheUpgradeIsTold) {
    sim::SimPc sim;
    PrepareMachine(sim);
    sim.PutFile("C:\\WM\\WM.$$@", "old program");
    sim.PutFile("C:\\WM\\WM-USA.$$$", "cut");
    bool oldProgramBack = false;
    sim.onExec = [&](sim::SimPc& s, const sim::ExecCall& call) -> int16_t {
        if (call.tail == "/c WM EXPORT WENDMOR.AUT >NUL") oldProgramBack = s.FileBytes("C:\\WM\\WM.EXE") == "old program";
        return 0;
    };
    TypeNewInstall(sim, "C:\\WM");
    const auto result = RunInstallerOn(sim);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(oldProgramBack);
    EXPECT_TRUE(HasReleaseFiles(sim, "C:\\WM"));
    for (const std::string& name : sim.ListDir("C:\\WM")) EXPECT_EQ(name.find(".$$"), std::string::npos) << name;
}

// Each file written is committed before it is renamed to its name: the
// eighteen entries and the two settings files.
TEST(Durable, EveryFileIsCommittedBeforeItTakesItsName) {
    sim::SimPc sim;
    PrepareMachine(sim);
    TypeNewInstall(sim, "C:\\WM");
    const auto result = RunInstallerOn(sim);
    ASSERT_TRUE(result.exited);
    ASSERT_EQ(result.code, 0);
    int fromTemporary = 0;
    for (const sim::RenameCall& r : sim.Renames()) {
        if (r.from.find(".$$$") == std::string::npos) continue;
        ++fromTemporary;
        EXPECT_TRUE(r.committed) << r.from << " -> " << r.to;
    }
    EXPECT_EQ(fromTemporary, kEntryCount + 2);
}

// A power cut just after the end: nothing written stays only in a cache.
TEST(Durable, APowerCutAfterTheEndLosesNothing) {
    sim::SimPc sim;
    PrepareMachine(sim);
    TypeNewInstall(sim, "C:\\WM");
    ASSERT_EQ(RunInstallerOn(sim).code, 0);
    sim.Crash();
    EXPECT_TRUE(HasReleaseFiles(sim, "C:\\WM"));
    EXPECT_EQ(sim.FileBytes("C:\\WM\\WENDMOR.INS"), "C:\\DISK\r\nC:\\WM\r\n");
    EXPECT_EQ(sim.FileBytes("C:\\DISK\\WENDMOR.INS"), "C:\\DISK\r\nC:\\WM\r\n");
}

// 68h answered "invalid function" (DOS before 3.3) is no failure; a disk
// that cannot write the data back fails the entry as a failed write would.
TEST(Durable, ACommitThatFailsStopsTheEntry) {
    sim::SimPc sim;
    PrepareMachine(sim);
    sim.FailOnce(sim::Op::Commit, 2, kErrInvalidFunction);  // the first entry (the settings come first)
    sim.FailOnce(sim::Op::Commit, 3, kErrGeneralFailure);   // the second
    TypeNewInstall(sim, "C:\\WM");
    const auto result = RunInstallerOn(sim);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, kExitFatal);
    EXPECT_TRUE(CellsAre(Capture(sim), 0, 0, "Wendmoor installation failed: WMUTIL.EXE could not be written.", kWhite));
    EXPECT_TRUE(sim.Exists("C:\\WM\\WM.EXE"));
    EXPECT_FALSE(sim.Exists("C:\\WM\\WMUTIL.EXE"));
    EXPECT_FALSE(sim.Exists("C:\\WM\\WMUTIL.$$$"));
}

}  // namespace
}  // namespace wm::test
