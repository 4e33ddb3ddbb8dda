// The installation-directory screen: where F10 installs, a directory that
// cannot be created, the three disk-space checks and type-ahead, in whole
// runs on the simulated PC.
#include <optional>

#include "screens/support.h"

namespace wm::test {
namespace {

using InstallDir = WholeRun;

struct TargetCase {
    const char* name;
    const char* typed;
    const char* installedIn;  // where the files land, the current directory afterwards
    const char* savedAs;      // the settings file's second line
    const char* notProbed;    // a probe file left there stays: the probe went elsewhere
};

// Started in C:\DISK; D: has D:\SUB as its current directory.
const TargetCase kTargets[] = {
    {"LowerCaseWithTrailingBackslash", "c:\\mail\\", "C:\\MAIL", "C:\\MAIL", "C:\\DISK"},
    {"TrailingUnderscores", "C:\\MAIL__", "C:\\MAIL", "C:\\MAIL", "C:\\DISK"},
    {"NoDrive", "\\MAIL", "C:\\MAIL", "\\MAIL", "C:\\DISK"},
    {"OtherDrive", "d:\\mail", "D:\\MAIL", "D:\\MAIL", "D:\\SUB"},
    // A drive alone is its root, for the probe and the files alike.
    {"DriveAloneIsItsRoot", "d:\\", "D:\\", "D:", "D:\\SUB"},
    {"DriveAloneWithoutBackslash", "d:", "D:\\", "D:", "D:\\SUB"},
    {"RootOfTheStartingDrive", "C:\\", "C:\\", "C:", "C:\\DISK"},
    // An empty field is the current folder, for the probe and the files alike.
    {"EmptyIsTheCurrentFolder", "", "C:\\DISK", "", "C:\\"},
    {"ExistingWithAProbeFileLeftOver", "C:\\OLD", "C:\\OLD", "C:\\OLD", "C:\\DISK"},
};

std::string InDir(const std::string& dir, const std::string& name) {
    return dir + (dir.back() == '\\' ? "" : "\\") + name;
}

class Target : public WholeRun, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(Target, InstallsThereAndStaysThere) {
    const TargetCase& c = GetParam();
    sim.AddDrive('D');
    sim.MakeDirs("D:\\SUB");
    sim.SetCurrentDir("D:\\SUB");
    sim.SetCurrentDir("C:\\DISK");
    sim.PutFile("C:\\OLD\\TE$T.$$$", "left over");
    sim.PutFile(InDir(c.notProbed, "TE$T.$$$"), "not probed");
    TypeNewInstall(sim, c.typed);
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);

    EXPECT_TRUE(HasReleaseFiles(sim, c.installedIn));
    EXPECT_EQ(sim.CurrentDir(), c.installedIn);
    EXPECT_FALSE(sim.Exists(InDir(c.installedIn, "TE$T.$$$")));
    EXPECT_EQ(File(InDir(c.notProbed, "TE$T.$$$")), "not probed");
    // The release file goes as obsolete only from the folder installed into.
    EXPECT_EQ(sim.Exists(kReleasePath), std::string(c.installedIn) != "C:\\DISK");
    const std::string settings = std::string("C:\\DISK\r\n") + c.savedAs + "\r\n";
    EXPECT_EQ(File("C:\\DISK\\WENDMOR.INS"), settings);
    EXPECT_EQ(File(InDir(c.installedIn, "WENDMOR.INS")), settings);
}

INSTANTIATE_TEST_SUITE_P(Typed, Target, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

const std::string kCannotCreate = "ERROR: \"C:\\NEW\\SUB cannot be created";

std::string Padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }

TEST_F(InstallDir, DirectoryThatCannotBeCreatedKeepsTheScreenAndStillSavesTheSettings) {
    sim.MakeDirs("C:\\THERE");
    TypeUpToInstallDir(sim);
    sim.TypeText("c:\\new\\sub");  // C:\NEW is missing
    TypeF10(sim);
    sim.TypeText("C:\\THERE   ");  // blanks over the rest of the old text
    TypeF10(sim);
    std::optional<Shot> atSecondCheck;
    sim.onOp = [&](sim::SimPc& s, sim::Op op) {
        if (op == sim::Op::FreeSpace && s.RowText(15).find("DIRECTORY TO INSTALL") != std::string::npos)
            atSecondCheck = Capture(s);
    };
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);

    // After the first F10: the error line, the field normalised, the screen still there.
    const Shot& again = shots.First(21, "cannot be created");
    EXPECT_TRUE(CellsAre(again, 21, 5, Padded(kCannotCreate, 72), kYellow));
    EXPECT_TRUE(CellsAre(again, 17, 12, Padded("C:\\NEW\\SUB", 56), kReverse));
    EXPECT_FALSE(sim.Exists("C:\\NEW"));
    // An F10 on a directory writable at once leaves the error line standing.
    ASSERT_TRUE(atSecondCheck.has_value());
    EXPECT_TRUE(CellsAre(*atSecondCheck, 21, 5, Padded(kCannotCreate, 72), kYellow));
    EXPECT_TRUE(HasReleaseFiles(sim, "C:\\THERE"));
    EXPECT_EQ(File("C:\\DISK\\WENDMOR.INS"), "C:\\DISK\r\nC:\\THERE\r\n");
}

TEST_F(InstallDir, CreatingTheDirectoryClearsTheErrorLine) {
    TypeUpToInstallDir(sim);
    sim.TypeText("C:\\NEW\\SUB");
    TypeF10(sim);
    sim.TypeText("C:\\NEW    ");
    TypeF10(sim);
    std::optional<Shot> atSecondCheck;
    sim.onOp = [&](sim::SimPc& s, sim::Op op) {
        if (op == sim::Op::FreeSpace && s.RowText(15).find("DIRECTORY TO INSTALL") != std::string::npos)
            atSecondCheck = Capture(s);
    };
    ASSERT_TRUE(Run().exited);
    ASSERT_TRUE(atSecondCheck.has_value());
    EXPECT_TRUE(CellsAre(*atSecondCheck, 21, 5, std::string(72, ' '), kYellow));
    EXPECT_TRUE(HasReleaseFiles(sim, "C:\\NEW"));
}

// The probe finds the directory writable, but DOS refuses to make it current
// (or to select its drive): the screen stays with its error line rather than
// installing in the starting directory; the next F10 goes on.
TEST_F(InstallDir, AFailedChangeOfDirectoryKeepsTheScreen) {
    struct Case {
        sim::Op failing;
        std::string dir;
    };
    for (const Case& c : {Case{sim::Op::ChangeDir, "C:\\WM"}, Case{sim::Op::SelectDrive, "D:\\WM"},
                          Case{sim::Op::ChangeDir, "D:\\WM"}}) {
        SCOPED_TRACE(c.dir);
        sim::SimPc machine;
        PrepareMachine(machine);
        ShotRecorder seen(machine);
        machine.AddDrive('D');
        machine.MakeDirs(c.dir);
        // The first such call on this screen, after the probe.
        machine.onOp = [c, armed = true](sim::SimPc& s, sim::Op op) mutable {
            if (op != c.failing || !armed || s.RowText(15).find("DIRECTORY TO INSTALL") == std::string::npos) return;
            s.FailOnce(op, s.Calls(op), kErrPathNotFound);
            armed = false;
        };
        std::optional<std::string> currentAfter;  // at the first key after the failed try
        machine.onKeyWait = [&currentAfter, shoot = machine.onKeyWait](sim::SimPc& s, int read) {
            shoot(s, read);
            if (!currentAfter && s.RowText(21).find("ERROR:") != std::string::npos) currentAfter = s.CurrentDir();
        };
        TypeNewInstall(machine, c.dir);
        TypeF10(machine);
        const auto result = RunInstallerOn(machine);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.code, 0);

        const Shot& kept = seen.First(21, "ERROR:");
        EXPECT_TRUE(CellsAre(kept, 21, 5, Padded("ERROR: \"" + c.dir + " cannot be made the current directory", 72),
                             kYellow));
        EXPECT_TRUE(CellsAre(kept, 15, 11, "DIRECTORY TO INSTALL WENDMOOR", kCyan));
        EXPECT_EQ(currentAfter, "C:\\DISK") << "the drive selected for the try is left again";
        EXPECT_TRUE(HasReleaseFiles(machine, c.dir));
        EXPECT_EQ(machine.ListDir("C:\\DISK"), (std::vector<std::string>{"WENDMOR.INS", "WM3000A3.EXE"}))
            << "nothing installed into, nothing deleted from the starting directory";
    }
}

// A try that fails leaves the current drive and directory as they were: the
// next answer, relative, lands below the starting folder, and every settings
// file goes where the folder current at its F10 is.
TEST_F(InstallDir, AFailedF10MovesTheInstallerNowhere) {
    sim.AddDrive('A', 1'457'664);
    std::vector<std::string> currentAtKeys;
    sim.onKeyWait = [&currentAtKeys, shoot = sim.onKeyWait](sim::SimPc& s, int read) {
        shoot(s, read);
        if (s.RowText(21).find("ERROR:") != std::string::npos) currentAtKeys.push_back(s.CurrentDir());
    };
    TypeUpToInstallDir(sim);
    sim.TypeText("A:\\NOPE\\X");  // A:\NOPE is missing
    TypeF10(sim);
    sim.TypeText("wm" + std::string(7, ' '));
    TypeF10(sim);
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);

    ASSERT_FALSE(currentAtKeys.empty());
    EXPECT_EQ(currentAtKeys.front(), "C:\\DISK");
    EXPECT_TRUE(CellsAre(shots.First(21, "ERROR:"), 21, 5, Padded("ERROR: \"A:\\NOPE\\X cannot be created", 72),
                         kYellow));
    EXPECT_TRUE(HasReleaseFiles(sim, "C:\\DISK\\WM"));
    EXPECT_EQ(sim.CurrentDir(), "C:\\DISK\\WM");
    EXPECT_EQ(File("C:\\DISK\\WENDMOR.INS"), "C:\\DISK\r\nWM\r\n");
    EXPECT_EQ(File("C:\\DISK\\WM\\WENDMOR.INS"), "C:\\DISK\r\nWM\r\n");
    EXPECT_TRUE(sim.ListDir("A:\\").empty());
}

TEST_F(InstallDir, SettingsSavedOnAFailedF10StayWhenTheUserCancels) {
    TypeUpToInstallDir(sim);
    sim.TypeText("C:\\NEW\\SUB");
    TypeF10(sim);
    TypeEsc(sim);
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(File("C:\\DISK\\WENDMOR.INS"), "C:\\DISK\r\nC:\\NEW\\SUB\r\n");
    EXPECT_EQ(sim.CurrentDir(), "C:\\DISK");
}

TEST_F(InstallDir, KeysTypedAheadNeverReachTheField) {
    sim.TypeText(" ");
    sim.TypeText("agree\r");
    sim.TypeText("\x1b" "C:\\JUNK");  // Esc ends the archive screen, the rest waits in the keyboard
    sim.TypeText("C:\\WM");
    TypeF10(sim);
    ASSERT_TRUE(Run().exited);
    EXPECT_TRUE(HasReleaseFiles(sim, "C:\\WM"));
    EXPECT_FALSE(sim.Exists("C:\\JUNKC"));
}

// ---- Too little disk space ------------------------------------------------

int32_t ReleaseSize(const sim::SimPc& sim) { return int32_t(sim.FileBytes(kReleasePath)->size()); }

// Free bytes the simulated drive reports as they are (whole 4 KiB clusters),
// some kilobytes short of what the release needs.
uint64_t TooLittle(int32_t releaseSize) { return uint64_t(releaseSize + 65536) / 4096 * 4096 - 3 * 4096; }

std::string SpaceLine(int32_t releaseSize, int64_t available) {
    const int64_t need = releaseSize + 65536;
    return "Insufficient disk space, an additional " + std::to_string(need / 1024 - available / 1024) +
           "k is required.";
}

TEST_F(InstallDir, TooLittleSpaceAtStartEndsBeforeAnyScreen) {
    const uint64_t free = TooLittle(ReleaseSize(sim));
    sim.SetFreeBytes('C', free);
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 200);
    ScreenModel m(kGrey);  // the screen as the machine started
    m.Put(0, 0, SpaceLine(ReleaseSize(sim), int64_t(free)), kGrey);
    EXPECT_TRUE(SameScreen(Capture(sim), m));
    EXPECT_TRUE(shots.shots().empty());
}

TEST_F(InstallDir, TooLittleSpaceInTheChosenDirectoryClearsTheScreen) {
    const uint64_t free = TooLittle(ReleaseSize(sim));
    sim.AddDrive('D', free);
    TypeNewInstall(sim, "D:\\WM");
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 200);

    ScreenModel m;
    m.Put(0, 0, SpaceLine(ReleaseSize(sim), int64_t(free)), kWhite);
    const Shot end = Capture(sim);
    EXPECT_TRUE(SameScreen(end, m));
    EXPECT_EQ(end.cursorRow, 1);
    EXPECT_EQ(end.cursorShape, 0x0607);
    EXPECT_TRUE(sim.IsDir("D:\\WM"));
    EXPECT_TRUE(sim.ListDir("D:\\WM").empty());
    EXPECT_EQ(File("C:\\DISK\\WENDMOR.INS"), "C:\\DISK\r\nD:\\WM\r\n");
}

TEST_F(InstallDir, ACannotBeCreatedF10StillChecksTheSpace) {
    TypeUpToInstallDir(sim);
    sim.TypeText("C:\\NEW\\SUB");
    TypeF10(sim);
    bool shrunk = false;
    const uint64_t free = TooLittle(ReleaseSize(sim));
    sim.onKeyWait = [&](sim::SimPc& s, int) {
        if (!shrunk && s.RowText(15).find("DIRECTORY TO INSTALL") != std::string::npos) {
            s.SetFreeBytes('C', free);
            shrunk = true;
        }
    };
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 200);
    const std::string settings = "C:\\DISK\r\nC:\\NEW\\SUB\r\n";
    EXPECT_EQ(File("C:\\DISK\\WENDMOR.INS"), settings);
    // The settings file, saved just before, took its bytes of the free space.
    const int64_t reported = int64_t(free - settings.size()) / 4096 * 4096;
    EXPECT_TRUE(CellsAre(Capture(sim), 0, 0, SpaceLine(ReleaseSize(sim), reported), kWhite));
}

TEST_F(InstallDir, TooLittleSpaceAfterTheBackupLeavesTheOldReleaseAlone) {
    sim.PutFile("C:\\WM\\WM.EXE", "old");
    sim.PutFile("C:\\WM\\WMMAILER.EXE", "old");
    sim.PutFile("C:\\WM\\WM03OLD.1X", "old");
    const uint64_t free = TooLittle(ReleaseSize(sim));
    sim.onExec = [&](sim::SimPc& s, const sim::ExecCall& call) -> int16_t {
        if (call.tail.find("PKZIP") != std::string::npos) s.SetFreeBytes('C', free);
        return 0;
    };
    TypeNewInstall(sim, "C:\\WM");
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 200);
    EXPECT_EQ(sim.execs.size(), 2u);  // export and backup done

    // At the cursor the progress screen left: row 0, over the key-help line.
    ScreenModel m;
    m.Header("SOFTWARE INSTALLATION");
    m.KeyHelp({"INSTALLATION: ", "Please wait!"});
    m.Put(5, 5, "The software is being upgraded to version 3000.", kCyan);
    m.ProgressBox("INSTALLATION PROGRESS");
    m.Put(0, 0, SpaceLine(ReleaseSize(sim), int64_t(free) + 9), kWhite);  // the three old files count as freed
    const Shot end = Capture(sim);
    EXPECT_TRUE(SameScreen(end, m));
    EXPECT_EQ(end.cursorRow, 1);
    EXPECT_EQ(end.cursorShape, 0x0900);
    for (const char* kept : {"WM.EXE", "WMMAILER.EXE", "WM03OLD.1X"})
        EXPECT_EQ(File(std::string("C:\\WM\\") + kept), "old") << kept;
}

}  // namespace
}  // namespace wm::test
