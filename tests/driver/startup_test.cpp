// The start-up phase on the simulated PC: each fatal exit with its console
// line, and the cases that must pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "driver/console_check.h"
#include "driver/driver.h"
#include "payload/program_file.h"
#include "support/sim_release.h"

namespace wm::test {
namespace {

constexpr int kPromptRow = 7;
constexpr uint8_t kFill = '.';
constexpr uint8_t kFillAttr = 0x9E;  // blinking: the kit writes in 0x1E
constexpr uint8_t kKitAttr = 0x1E;

const Bytes& DefaultRelease() {
    static const Bytes release = BuildSimRelease();
    return release;
}

Bytes EmptyEntriesRelease() {
    return BuildSimRelease(EntryFiles{});
}

// The directory's TotalSize is stored masked, like every directory byte.
void SetStoredTotalSize(Bytes& release, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        const size_t at = size_t(kDosDirectoryOffset + kDirTotalSize + i);
        release[at] = uint8_t(uint32_t(value) >> (8 * i)) ^ release[at - kMaskDistance];
    }
}

// Started from C:\DISK, the prompt's cursor on row 7 of a screen of dots.
void PrepareMachine(sim::SimPc& machine) {
    machine.MakeDirs("C:\\DISK");
    machine.SetCurrentDir("C:\\DISK");
    machine.FillScreen(kFill, kFillAttr);
    machine.SetCursor(kPromptRow, 0);
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override { PrepareMachine(sim); }

    sim::SimPc sim;
};

struct FatalCase {
    const char* name;
    std::function<void(sim::SimPc&)> setup;
    std::string line;
};

Bytes Resized(Bytes bytes, size_t size) {
    bytes.resize(size, 0x55);
    return bytes;
}

// The default release is 54,509 bytes (46,382 and the entries' 100 + 37k
// bytes); its Need is 120,045 bytes, 117k, and one 4,096-byte cluster is 4k.
const FatalCase kFatalCases[] = {
    {"parameter", [](sim::SimPc& s) { s.SetCommandTail(" /X"); }, "No parameters are applicable"},
    {"parameter without blank", [](sim::SimPc& s) { s.SetCommandTail("A"); }, "No parameters are applicable"},
    {"parameter after control characters",
     [](sim::SimPc& s) { s.SetCommandTail(std::string(" \t\x01\x1f", 4) + "b c"); },
     "No parameters are applicable"},
    {"parameter of code page 437 letters", [](sim::SimPc& s) { s.SetCommandTail(" \x82\xE9"); },
     "No parameters are applicable"},
    {"no program path", [](sim::SimPc& s) { s.SetProgramPath(std::nullopt); }, "Unable to open release file"},
    {"program file missing", [](sim::SimPc& s) { s.SetProgramPath("C:\\DISK\\GONE.EXE"); },
     "Unable to open release file"},
    {"no free handle", [](sim::SimPc& s) { s.FailFrom(sim::Op::Open, 1, kErrTooManyOpenFiles); },
     "Unable to open release file"},
    {"46,381 bytes", [](sim::SimPc& s) { PlaceRelease(s, Resized(EmptyEntriesRelease(), 46381)); },
     "Release file empty"},
    {"shorter than the image part", [](sim::SimPc& s) { PlaceRelease(s, Resized(DefaultRelease(), 40000)); },
     "Release file empty"},
    {"first read short", [](sim::SimPc& s) { s.ShortOnce(sim::Op::Read, 1, 1000); }, "Release file empty"},
    {"directory read fails", [](sim::SimPc& s) { s.FailOnce(sim::Op::Read, 2, kErrGeneralFailure); },
     "Release file empty"},
    {"one byte appended",
     [](sim::SimPc& s) { PlaceRelease(s, Resized(DefaultRelease(), DefaultRelease().size() + 1)); },
     "Release file invalid"},
    {"one byte cut", [](sim::SimPc& s) { PlaceRelease(s, Resized(DefaultRelease(), DefaultRelease().size() - 1)); },
     "Release file invalid"},
    {"hidden program file, not found by the search",
     [](sim::SimPc& s) { PlaceRelease(s, DefaultRelease(), kReleasePath, kAttrArchive | kAttrHidden); },
     "Release file invalid"},
    {"not found, whatever TotalSize holds",
     [](sim::SimPc& s) {
         Bytes release = DefaultRelease();
         SetStoredTotalSize(release, -1);
         PlaceRelease(s, release, kReleasePath, kAttrArchive | kAttrSystem);
     },
     "Release file invalid"},
    {"too little disk space", [](sim::SimPc& s) { s.SetFreeBytes('C', 4096); },
     "Insufficient disk space, an additional 113k is required."},
    // A network drive may take the installation: its space is checked.
    {"too little disk space on a network drive",
     [](sim::SimPc& s) {
         s.SetFreeBytes('C', 4096);
         s.SetDriveKind('C', sim::DriveKind{false, true, false});
     },
     "Insufficient disk space, an additional 113k is required."},
    // ProgramHead's block is 2,899 paragraphs (46,384 bytes); the figure is
    // what DOS lacks, rounded up to kilobytes.
    {"one paragraph of memory short", [](sim::SimPc& s) { s.SetFreeParagraphs(2898); },
     "Not enough memory for the installation: 1 KB more needed."},
    {"64 paragraphs short, one kilobyte", [](sim::SimPc& s) { s.SetFreeParagraphs(2899 - 64); },
     "Not enough memory for the installation: 1 KB more needed."},
    {"65 paragraphs short", [](sim::SimPc& s) { s.SetFreeParagraphs(2899 - 65); },
     "Not enough memory for the installation: 2 KB more needed."},
    {"no memory at all", [](sim::SimPc& s) { s.SetFreeParagraphs(0); },
     "Not enough memory for the installation: 46 KB more needed."},
};

TEST(StartupFatal, EachConditionWritesItsLineAndEndsWith200) {
    ASSERT_EQ(DefaultRelease().size(), 54509u);
    for (const FatalCase& c : kFatalCases) {
        SCOPED_TRACE(c.name);
        sim::SimPc machine;
        PrepareMachine(machine);
        PlaceRelease(machine, DefaultRelease());
        c.setup(machine);
        const auto filesBefore = DriveC(machine);

        const auto result = RunInstallerOn(machine);

        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.code, 200);
        ExpectOnlyLine(machine, kPromptRow, c.line, kKitAttr, kFill, kFillAttr);
        EXPECT_EQ(DriveC(machine), filesBefore) << "the start-up phase wrote to disk";
    }
}

struct PassCase {
    const char* name;
    std::function<void(sim::SimPc&)> setup;
    size_t size;
};

const PassCase kPassCases[] = {
    {"the release", [](sim::SimPc& s) { PlaceRelease(s, DefaultRelease()); }, 54509},
    {"exactly 46,382 bytes", [](sim::SimPc& s) { PlaceRelease(s, EmptyEntriesRelease()); }, 46382},
    {"read-only program file",
     [](sim::SimPc& s) { PlaceRelease(s, DefaultRelease(), kReleasePath, kAttrArchive | kAttrReadOnly); }, 54509},
    {"read-only drive",
     [](sim::SimPc& s) {
         PlaceRelease(s, DefaultRelease());
         s.SetReadOnlyDrive('C', true);
     },
     54509},
    {"memory to the paragraph",
     [](sim::SimPc& s) {
         PlaceRelease(s, DefaultRelease());
         s.SetFreeParagraphs(2899);
     },
     54509},
    // The start-up space check measures the current drive: one that takes
    // no installation (a CD-ROM, a floppy) is not checked; F10 checks the
    // installation's drive.
    {"started from a full removable disk",
     [](sim::SimPc& s) {
         PlaceRelease(s, DefaultRelease());
         s.SetFreeBytes('C', 0);
         s.SetDriveKind('C', sim::DriveKind{true, false, false});
     },
     54509},
    {"started from a CD-ROM",
     [](sim::SimPc& s) {
         PlaceRelease(s, DefaultRelease());
         s.SetFreeBytes('C', 0);
         s.SetReadOnlyDrive('C', true);
         s.SetDriveKind('C', sim::DriveKind{false, true, true});
     },
     54509},
    {"blanks and control characters only",
     [](sim::SimPc& s) {
         PlaceRelease(s, DefaultRelease());
         s.SetCommandTail(std::string(" \t \x00\x1f ", 6));
     },
     54509},
    {"room to the byte",
     [](sim::SimPc& s) {
         // Need = 54,509 + 65,536 = 120,045 = 29 clusters of 4,096 + 1,261
         // bytes of freed space from an old WM.EXE.
         PlaceRelease(s, DefaultRelease());
         s.SetFreeBytes('C', 29 * 4096);
         s.PutFile("C:\\DISK\\WM.EXE", std::string(1261, 'w'));
     },
     54509},
};

TEST(StartupPass, ReleasesThatPassLeaveTheCountsForTheBar) {
    for (const PassCase& c : kPassCases) {
        SCOPED_TRACE(c.name);
        sim::SimPc machine;
        PrepareMachine(machine);
        c.setup(machine);

        const auto result = RunStartupOn(machine);

        ASSERT_FALSE(result.exited) << "exit code " << result.code;
        EXPECT_TRUE(machine.FarBlockHeld());
        EXPECT_EQ(ProgramSize, int32_t(c.size));
        EXPECT_EQ(TotalBytes, int32_t(c.size));
        EXPECT_EQ(RemainingBytes, int32_t(c.size) - 46382);
        EXPECT_GE(ReleaseHandle, 0);
        ExpectUntouched(machine, kFill, kFillAttr);
    }
}

// The second search of the program's own file fails: the size the first one
// found stays, so the bar still has its measure.
TEST_F(Startup, AFailedSecondSearchKeepsTheSizeFound) {
    PlaceRelease(sim, DefaultRelease());
    ASSERT_FALSE(RunStartupOn(sim).exited);
    const int searches = sim.Calls(sim::Op::FindFirst);
    const int32_t size = ProgramSize;

    sim::SimPc machine;
    PrepareMachine(machine);
    PlaceRelease(machine, DefaultRelease());
    machine.FailOnce(sim::Op::FindFirst, searches, kErrNoMoreFiles);  // the last search: the second one
    ASSERT_FALSE(RunStartupOn(machine).exited);
    EXPECT_EQ(machine.Calls(sim::Op::FindFirst), searches);
    EXPECT_EQ(ProgramSize, size);
    EXPECT_EQ(TotalBytes, size);
    EXPECT_EQ(RemainingBytes, size - 46382);
}

TEST_F(Startup, OneByteShortOfRoomFails) {
    // As "room to the byte", with one byte less of freed space: Need 120,045
    // and Available 120,044 lie in the same kilobyte, so the figure is 0.
    PlaceRelease(sim, DefaultRelease());
    sim.SetFreeBytes('C', 29 * 4096);
    sim.PutFile("C:\\DISK\\WM.EXE", std::string(1260, 'w'));

    const auto result = RunInstallerOn(sim);

    EXPECT_EQ(result.code, 200);
    ExpectOnlyLine(sim, kPromptRow, "Insufficient disk space, an additional 0k is required.", kKitAttr, kFill,
                   kFillAttr);
}

TEST_F(Startup, FreedSpaceIsCountedInTheStartingDirectory) {
    PlaceRelease(sim, DefaultRelease());
    sim.PutFile("C:\\DISK\\WM.EXE", std::string(700, 'a'));
    sim.PutFile("C:\\DISK\\WMEDIT.OVR", std::string(50, 'b'));
    sim.MakeDirs("C:\\WM");
    sim.PutFile("C:\\WM\\WMMAILER.EXE", std::string(9000, 'c'));

    ASSERT_FALSE(RunStartupOn(sim).exited);

    EXPECT_EQ(FreedSpace, 750);
}

TEST(StartupSettings, SourceDirIsTheCurrentDirectoryUnlessTheSettingsSayOtherwise) {
    struct Case {
        std::string currentDir;
        std::optional<std::string> settings;
        std::string sourceDir;
        std::string installDir;
    };
    const Case cases[] = {
        {"C:\\DISK", std::nullopt, "C:\\DISK", ""},
        {"C:\\", std::nullopt, "C:\\", ""},
        {"C:\\DISK\\SUB", std::nullopt, "C:\\DISK\\SUB", ""},
        {"C:\\DISK", "A:\\\r\nC:\\WM\r\n", "A:\\", "C:\\WM"},
        {"C:\\DISK", "\r\n", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currentDir + " / " + c.settings.value_or("(no settings file)"));
        sim::SimPc machine;
        PlaceRelease(machine, DefaultRelease());
        machine.MakeDirs(c.currentDir);
        machine.SetCurrentDir(c.currentDir);
        if (c.settings) machine.PutFile(c.currentDir + "\\WENDMOR.INS", *c.settings);

        ASSERT_FALSE(RunStartupOn(machine).exited);

        EXPECT_EQ(TextString(SourceDir), c.sourceDir);
        EXPECT_EQ(TextString(InstallDir), c.installDir);
    }
}

TEST(InstallerState, ResetGivesEveryValueItsStart) {
    sim::SimPc machine;  // ProgramHead lives in the machine's far block
    SourceDir = MakeText("C:\\X");
    InstallDir = MakeText("C:\\Y");
    InstallState = '1';
    ReleaseHandle = 7;
    ProgramSize = FreedSpace = TotalBytes = RemainingBytes = 99;
    machine.SetFarByte(0, 0x55);
    machine.SetFarByte(kProgramHeadSize - 1, 0x55);
    DirectoryOffset = 50000;

    ResetInstallerState();

    EXPECT_EQ(SourceDir.len, 0);
    EXPECT_EQ(InstallDir.len, 0);
    EXPECT_EQ(InstallState, '0');
    EXPECT_LT(ReleaseHandle, 0);
    EXPECT_EQ(ProgramSize, 0);
    EXPECT_EQ(FreedSpace, 0);
    EXPECT_EQ(TotalBytes, 0);
    EXPECT_EQ(RemainingBytes, 0);
    EXPECT_EQ(ProgramHeadByte(0), 0);
    EXPECT_EQ(ProgramHeadByte(kProgramHeadSize - 1), 0);
    EXPECT_EQ(DirectoryOffset, 46000);
}

}  // namespace
}  // namespace wm::test
