// Freed space, the disk-space rule and cancellation, called directly with
// the driver's counts set.
#include <gtest/gtest.h>

#include <string>

#include "driver/console_check.h"
#include "driver/driver.h"
#include "screen/console.h"
#include "screen/writer.h"
#include "simpc/sim_pc.h"

namespace wm::test {
namespace {

constexpr int kPromptRow = 4;
constexpr uint8_t kFill = '#';
constexpr uint8_t kFillAttr = 0xAF;  // blinking: the kit writes in 0x2F
constexpr uint8_t kKitAttr = 0x2F;
constexpr uint16_t kVisibleColourCursor = 0x0607;

std::string SpaceLine(int figure) {
    return "Insufficient disk space, an additional " + std::to_string(figure) + "k is required.";
}

class Space : public ::testing::Test {
protected:
    void SetUp() override {
        ResetInstallerState();
        sim.MakeDirs("C:\\WM");
        sim.SetCurrentDir("C:\\WM");
        Restart();
    }

    // A fresh screen of '#' with the prompt's cursor on row 4.
    void Restart() {
        sim.FillScreen(kFill, kFillAttr);
        sim.SetCursor(kPromptRow, 0);
        ASSERT_FALSE(sim.Run([] {
                           ConsoleStartup();
                           DetectDisplay();
                       }).exited);
    }

    sim::SimPc sim;
};

TEST_F(Space, NeedUpToAvailablePassesOtherwiseTheFigureIsTheKilobyteDifference) {
    struct Case {
        const char* name;
        DiskFree free;
        int32_t programSize;
        int64_t freedSpace;
        int figure;  // -1: passes
        uint32_t clusterShortfall = 0;  // kilobytes of whole clusters the files lack
    };
    // Need = ProgramSize + 65,536; Available = the free bytes + FreedSpace.
    const Case cases[] = {
        // Need 1,065,536 = 1,024,000 free + 41,536 freed.
        {"equal passes", {1, 1000, 1024, 0}, 1'000'000, 41'536, -1},
        {"one byte more fails, in the same kilobyte", {1, 1000, 1024, 0}, 1'000'000, 41'535, 0},
        // Need 2,000,000 against 1,998,848 free + the freed bytes.
        {"2,000,000 against 1,999,000", {1, 1952, 1024, 0}, 2'000'000 - 65'536, 152, 1},
        {"2,000,000 against 1,999,900", {1, 1952, 1024, 0}, 2'000'000 - 65'536, 1'052, 0},
        {"nothing free, nothing freed", {8, 0, 512, 0}, 100'000, 0, 161},
        // Free space near the DOS maximum plus the freed space passes 2^31.
        {"available beyond 32 bits", {64, 0xFFFF, 512, 0xFFFF}, 2'000'000'000, 1'000'000, -1},
        // A program size near the top of the range: Need passes 2^31.
        {"need beyond 32 bits", {1, 1000, 1024, 0}, INT32_MAX - 10, 0, 2'096'215},
        {"both beyond 32 bits", {64, 0xFFFF, 512, 0xFFFF}, INT32_MAX, INT32_MAX, -1},
        // Freed space that a 32-bit sum would wrap negative.
        {"freed space of 3,000,000,000 bytes", {8, 10, 512, 100}, 100'000, 3'000'000'000, -1},
        // The cluster rule: the larger shortfall is the figure.
        {"clusters short though the bytes fit", {1, 1000, 1024, 0}, 1'000'000, 41'536, 32, 32},
        {"bytes further short than clusters", {8, 0, 512, 0}, 100'000, 0, 161, 64},
        {"clusters further short than bytes", {8, 0, 512, 0}, 100'000, 0, 320, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        sim.SetDiskFree('C', c.free);
        ProgramSize = c.programSize;
        FreedSpace = c.freedSpace;

        const auto result = sim.Run([&] { CheckDiskSpace(false, c.clusterShortfall); });

        if (c.figure < 0) {
            EXPECT_FALSE(result.exited);
            ExpectUntouched(sim, kFill, kFillAttr);
            EXPECT_EQ(sim.CursorRow(), kPromptRow);
            continue;
        }
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.code, 200);
        ExpectOnlyLine(sim, kPromptRow, SpaceLine(c.figure), kKitAttr, kFill, kFillAttr);
    }
}

TEST_F(Space, ClearFirstClearsTheScreenAndShowsTheCursorBeforeTheLine) {
    sim.SetDiskFree('C', DiskFree{8, 10, 512, 100});  // 40,960 bytes
    ProgramSize = 0;
    sim.BiosSetCursorShape(0x0900);  // hidden, as the screens leave it

    const auto result = sim.Run([] { CheckDiskSpace(true); });

    EXPECT_EQ(result.code, 200);
    ExpectOnlyLine(sim, 0, SpaceLine(64 - 40), kKitAttr, ' ', kKitAttr);
    EXPECT_EQ(sim.CursorShape(), kVisibleColourCursor);
}

TEST_F(Space, CancelClearsShowsTheCursorAndEndsWithZero) {
    sim.BiosSetCursorShape(0x0900);

    const auto result = sim.Run([] { CancelInstall(); });

    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    ExpectOnlyLine(sim, 0, "Wendmoor installation cancelled.", kKitAttr, ' ', kKitAttr);
    EXPECT_EQ(sim.CursorShape(), kVisibleColourCursor);
}

TEST_F(Space, AddFreedSizeAddsTheFirstMatchOnly) {
    sim.PutFile("C:\\WM\\WM01A.1X", std::string(300, 'a'));
    sim.PutFile("C:\\WM\\WM01B.1Y", std::string(500, 'b'));
    sim.PutFile("C:\\WM\\WMEDIT.EXE", std::string(77, 'h'), kAttrArchive | kAttrHidden);
    // The first match as DOS returns it.
    FindData first{};
    ASSERT_EQ(sim.DosFindFirst("WM01*.1*", kAttrArchive, first), 0);
    ASSERT_TRUE(first.size == 300 || first.size == 500);

    struct Case {
        const char* name;
        int32_t added;
    };
    const Case cases[] = {
        {"WM01*.1*", int32_t(first.size)},
        {"NOSUCH.EXE", 0},
        {"WMEDIT.EXE", 0},  // hidden: not an ordinary file
        {"wm01b.1y", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreedSpace = 10;
        ASSERT_FALSE(sim.Run([&] { AddFreedSize(MakeText(c.name)); }).exited);
        EXPECT_EQ(FreedSpace, 10 + c.added);
    }
}

TEST_F(Space, CountFreedSpaceStartsFromZeroAndLooksUpTheNineNames) {
    struct File {
        const char* name;
        int size;
        bool counted = true;
    };
    const File files[] = {
        {"WM.EXE", 1},         {"WMMAILER.EXE", 2}, {"WMMAILER.OVR", 4},  {"WMEDIT.EXE", 8},
        {"WMEDIT.OVR", 16},    {"WM01.160", 32},    {"WM03X.1A", 64},     {"WM04.100", 128},
        {"WM05ABC.1", 256},    {"WM02.160", 512, false},                  {"WMUTIL.EXE", 1024, false},
        {"WM06.160", 2048, false},
    };
    int32_t expected = 0;
    for (const File& f : files) {
        sim.PutFile(std::string("C:\\WM\\") + f.name, std::string(size_t(f.size), 'x'));
        if (f.counted) expected += f.size;
    }
    FreedSpace = 123'456;

    ASSERT_FALSE(sim.Run(CountFreedSpace).exited);

    EXPECT_EQ(FreedSpace, expected);
}

}  // namespace
}  // namespace wm::test
