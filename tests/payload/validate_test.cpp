// Opening and validating the release: what ProgramHead holds afterwards and
// where the directory is found.
#include <gtest/gtest.h>

#include <string>

#include "payload/payload_fixture.h"

namespace wm::test {
namespace {

// Runs the start-up checks on a release put at the usual place.
sim::SimPc::RunResult StartWith(RecordingSim& sim, const Bytes& release) {
    sim.MakeDirs("C:\\DISK");
    sim.SetCurrentDir("C:\\DISK");
    PlaceRelease(sim, release);
    return RunStartupOn(sim);
}

// A DOS MZ header whose page counts say the image has `size` bytes.
Bytes MzImage(size_t size) {
    Bytes image = SimImage(size);
    image[0] = 'M';
    image[1] = 'Z';
    PutLe16(&image[2], uint16_t(size % 512));
    PutLe16(&image[4], uint16_t((size + 511) / 512));
    return image;
}

TEST(Validate, ProgramHeadHoldsTheFirstBytesAndTheUnmaskedDirectory) {
    struct Case {
        const char* name;
        Bytes image;
        int32_t directoryOffset;
    };
    Bytes unknownFull = SimImage(46000);
    const Case cases[] = {
        {"header of unknown kind", SimImage(), 46000},
        {"unknown kind filling all 46,000 bytes", unknownFull, 46000},
        {"MZ image that fits", MzImage(30000), 46000},
        {"MZ image ending at 46,000", MzImage(46000), 46000},
        {"MZ image past 46,000", MzImage(50001), 50016},
    };
    const EntryFiles files = SampleEntries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes release = BuildSimRelease(files, c.image);
        RecordingSim sim;
        ASSERT_FALSE(StartWith(sim, release).exited);

        EXPECT_EQ(DirectoryOffset, c.directoryOffset);
        Bytes head(46000, 0);
        for (int32_t i = 0; i < 46000; ++i) head[size_t(i)] = ProgramHeadByte(i);
        EXPECT_TRUE(std::equal(head.begin(), head.end(), release.begin())) << "positions 1 to 46,000";
        const auto dir = wmrelease::ReadDirectory(release, nullptr);
        ASSERT_TRUE(dir.has_value());
        EXPECT_EQ(TotalSize(), int32_t(release.size()));
        int32_t offset = c.directoryOffset + 382;
        for (int k = 1; k <= kEntryCount; ++k) {
            EXPECT_EQ(EntrySize(k), int32_t(files[size_t(k - 1)].size())) << k;
            EXPECT_EQ(EntryOffset(k), offset) << k;
            EXPECT_EQ(EntryKey(k), release[size_t(KeyPosition(k) - 1)]) << k;
            offset += EntrySize(k);
        }
        EXPECT_EQ(RemainingBytes, int32_t(release.size()) - (c.directoryOffset + 382));
    }
}

TEST(Validate, OnlyTheTotalSizeIsChecked) {
    Bytes release = BuildSimRelease();
    SetDirectoryField(release, SizeField(3), -77);
    SetDirectoryField(release, OffsetField(9), 999'999'999);
    for (int i = 0; i < 13; ++i) release[size_t(46000 + kDirStoredNames + i)] ^= 0xFF;  // entry 1's stored name
    RecordingSim sim;

    ASSERT_FALSE(StartWith(sim, release).exited);

    EXPECT_EQ(EntrySize(3), -77);
    EXPECT_EQ(EntryOffset(9), 999'999'999);
}

TEST(Validate, TheProgramFileIsOpenedForReadingWithSharing) {
    RecordingSim sim;
    ASSERT_FALSE(StartWith(sim, BuildSimRelease()).exited);
    bool found = false;
    for (const auto& open : sim.opens) {
        if (open.path != kReleasePath) continue;
        found = true;
        EXPECT_EQ(open.mode, 0x40);
    }
    EXPECT_TRUE(found);
}

TEST(Validate, AProgramPathLongerThan255IsNotCutToAnotherFile) {
    // The first 255 characters of the long path name a file of their own.
    std::string longPath = "C:";
    while (longPath.size() < 250) longPath += "\\DIR";
    const std::string full = longPath + "\\WM3000A3.EXE";
    const std::string decoy = full.substr(0, 255);  // "...\WM30"
    RecordingSim sim;
    sim.MakeDirs(longPath);
    const Bytes release = BuildSimRelease();
    sim.PutFile(decoy, AsString(release));
    sim.PutFile(full, AsString(release));
    sim.SetProgramPath(full);

    const auto result = sim.Run([] {
        ResetInstallerState();
        OpenRelease();
    });

    EXPECT_FALSE(result.exited);
    EXPECT_LT(ReleaseHandle, 0);
    EXPECT_TRUE(sim.opens.empty());
}

}  // namespace
}  // namespace wm::test
