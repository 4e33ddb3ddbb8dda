// Extraction on the simulated PC: the files, their date and attributes, the
// blocks, the keys, the bar, and the faults the installation goes on through.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "payload/payload_fixture.h"
#include "screen/progress_bar.h"

namespace wm::test {
namespace {

// Entries 1 to 3 at the block boundaries, the rest the sample contents.
EntryFiles BoundaryEntries() {
    EntryFiles files = SampleEntries();
    files[0].clear();
    files[1] = Bytes(16384, 0);
    std::iota(files[1].begin(), files[1].end(), uint8_t(7));
    files[2] = Bytes(16385, 0xA5);
    files[2].back() = 0x3C;
    return files;
}

void ExpectFile(const sim::SimPc& sim, const std::string& path, const Bytes& bytes) {
    const auto stored = sim.FileBytes(path);
    ASSERT_TRUE(stored.has_value()) << path;
    EXPECT_TRUE(*stored == AsString(bytes)) << path << ": " << stored->size() << " bytes, " << bytes.size()
                                            << " expected";
}

TEST_F(Extraction, EveryEntryBecomesItsFileWithTheReleaseDateAndArchiveAttribute) {
    const EntryFiles files = BoundaryEntries();
    Start(BuildSimRelease(files));
    ExtractAll();
    for (int k = 1; k <= kEntryCount; ++k) {
        SCOPED_TRACE(EntryNames[k - 1]);
        ExpectFile(sim, EntryPath(k), files[size_t(k - 1)]);
        EXPECT_EQ(sim.FileDate(EntryPath(k)), 0x2052);
        EXPECT_EQ(sim.FileTime(EntryPath(k)), 0x43C0);
        EXPECT_EQ(sim.Attr(EntryPath(k)), kAttrArchive);
    }
    EXPECT_EQ(sim.ListDir("C:\\WM").size(), size_t(kEntryCount));
    EXPECT_EQ(sim.OpenHandleCount(), 1) << "only the release stays open";
    EXPECT_EQ(RemainingBytes, 0);
    ExpectBar(57);
}

TEST_F(Extraction, BlocksOfAtMost16384BytesAndTheStampOpen) {
    Start(BuildSimRelease(BoundaryEntries()));
    struct Case {
        int k;
        std::vector<uint32_t> requests;
    };
    const Case cases[] = {{1, {0}}, {2, {16384}}, {3, {16384, 1}}, {4, {100 + 37 * 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(EntryNames[c.k - 1]);
        sim.reads.clear();
        sim.writes.clear();
        sim.opens.clear();

        ExtractOne(c.k);

        ASSERT_EQ(sim.reads.size(), c.requests.size());
        ASSERT_EQ(sim.writes.size(), c.requests.size());
        for (size_t i = 0; i < c.requests.size(); ++i) {
            EXPECT_EQ(sim.reads[i].handle, ReleaseHandle);
            EXPECT_EQ(sim.reads[i].count, c.requests[i]);
            EXPECT_EQ(sim.writes[i].count, c.requests[i]);
        }
        // The stamp reopens the new file for reading and writing, compatibility sharing.
        ASSERT_EQ(sim.opens.size(), 1u);
        EXPECT_EQ(sim.opens[0].path, EntryNames[c.k - 1]);
        EXPECT_EQ(sim.opens[0].mode, 0x02);
    }
}

TEST_F(Extraction, TheBarGrowsAfterEachBlockFromTheProgramsOwnShare) {
    // A release of 1,000,000 bytes whose payload starts at 46,382: entry 1 is
    // one block of 16,384 bytes, entries 2 to 17 one of 1,000, entry 18 the rest.
    EntryFiles files;
    files[0] = Bytes(16384, 1);
    for (int k = 2; k <= 17; ++k) files[size_t(k - 1)] = Bytes(1000, uint8_t(k));
    files[17] = Bytes(1'000'000 - 46'382 - 16'384 - 16 * 1000, 18);
    Start(BuildSimRelease(files));
    ASSERT_EQ(TotalBytes, 1'000'000);
    ASSERT_EQ(RemainingBytes, 953'618);

    const int expectedCells[kEntryCount] = {3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 57};
    int32_t done = 46'382;
    for (int k = 1; k <= kEntryCount; ++k) {
        SCOPED_TRACE(EntryNames[k - 1]);
        ExtractOne(k);
        done += int32_t(files[size_t(k - 1)].size());
        EXPECT_EQ(RemainingBytes, 1'000'000 - done);
        ExpectBar(expectedCells[k - 1]);
    }
}

TEST_F(Extraction, ALargeTotalPaintsItsShareWithoutOverflow) {
    Start(BuildSimRelease());
    TotalBytes = 2'000'000'000;
    RemainingBytes = 1'000'000'000 + int32_t(100 + 37);

    ExtractOne(1);

    EXPECT_EQ(RemainingBytes, 1'000'000'000);
    ExpectBar(28);
}

TEST_F(Extraction, ACreateFailureSkipsTheFileAndTheInstallationGoesOn) {
    const EntryFiles files = SampleEntries();
    Start(BuildSimRelease(files));
    sim.FailOnce(sim::Op::Create, sim.Calls(sim::Op::Create) + 2, kErrTooManyOpenFiles);
    const int readsBefore = sim.Calls(sim::Op::Read);

    ExtractAll();

    EXPECT_FALSE(sim.Exists(EntryPath(2)));
    for (int k = 1; k <= kEntryCount; ++k)
        if (k != 2) ExpectFile(sim, EntryPath(k), files[size_t(k - 1)]);
    EXPECT_EQ(sim.Calls(sim::Op::Read) - readsBefore, kEntryCount) << "entry 2 is still read";
    EXPECT_EQ(RemainingBytes, int32_t(files[1].size()));
    ExpectBar(BarCells(TotalBytes, RemainingBytes));
    EXPECT_LT(BarCells(TotalBytes, RemainingBytes), 57);
}

TEST_F(Extraction, AReadOnlyFileOfTheNameKeepsItsContentAndDate) {
    const EntryFiles files = SampleEntries();
    Start(BuildSimRelease(files));
    sim.PutFile(EntryPath(2), "OLD", kAttrArchive | kAttrReadOnly, 0x1234, 0x0567);

    ExtractAll();

    EXPECT_EQ(sim.FileBytes(EntryPath(2)), "OLD");
    EXPECT_EQ(sim.FileDate(EntryPath(2)), 0x1234);
    EXPECT_EQ(sim.FileTime(EntryPath(2)), 0x0567);
    ExpectFile(sim, EntryPath(3), files[2]);
}

TEST_F(Extraction, AnExistingLongerFileIsReplaced) {
    const EntryFiles files = SampleEntries();
    Start(BuildSimRelease(files));
    sim.PutFile(EntryPath(1), std::string(50'000, 'x'), kAttrArchive, 0x1111, 0x2222);

    ExtractOne(1);

    ExpectFile(sim, EntryPath(1), files[0]);
    EXPECT_EQ(sim.FileDate(EntryPath(1)), 0x2052);
    EXPECT_EQ(sim.FileTime(EntryPath(1)), 0x43C0);
}

TEST_F(Extraction, AShortWriteCutsOneFileAndTheBar) {
    const EntryFiles files = SampleEntries();
    Start(BuildSimRelease(files));
    sim.ShortOnce(sim::Op::Write, sim.Calls(sim::Op::Write) + 5, 50);

    ExtractAll();

    const Bytes& fifth = files[4];
    ExpectFile(sim, EntryPath(5), Bytes(fifth.begin(), fifth.begin() + 50));
    for (int k = 6; k <= kEntryCount; ++k) ExpectFile(sim, EntryPath(k), files[size_t(k - 1)]);
    EXPECT_EQ(RemainingBytes, int32_t(fifth.size()) - 50);
    ExpectBar(BarCells(TotalBytes, RemainingBytes));
}

TEST_F(Extraction, AFullDiskLeavesShortFilesAndEveryEntryIsStillVisited) {
    const EntryFiles files = SampleEntries();
    Start(BuildSimRelease(files));
    constexpr uint64_t kRoom = 2000;
    sim.SetFreeBytes('C', kRoom);

    ExtractAll();

    uint64_t written = 0;
    for (int k = 1; k <= kEntryCount; ++k) {
        SCOPED_TRACE(EntryNames[k - 1]);
        const auto stored = sim.FileBytes(EntryPath(k));
        ASSERT_TRUE(stored.has_value());
        const Bytes& full = files[size_t(k - 1)];
        ASSERT_LE(stored->size(), full.size());
        EXPECT_TRUE(*stored == AsString(Bytes(full.begin(), full.begin() + long(stored->size()))));
        EXPECT_EQ(sim.FileDate(EntryPath(k)), 0x2052);
        written += stored->size();
    }
    EXPECT_EQ(written, kRoom);
    EXPECT_EQ(RemainingBytes, int32_t(TotalBytes - 46'382 - kRoom));
}

TEST_F(Extraction, EachEntryIsUnscrambledWithItsOwnKey) {
    // Entries 4 and 5 hold the same bytes; their keys differ, so their stored
    // forms do too, and each comes back under its own key.
    EntryFiles files = SampleEntries();
    files[4] = files[3];
    Bytes release = BuildSimRelease(files);
    const auto dir = wmrelease::ReadDirectory(release, nullptr);
    ASSERT_TRUE(dir.has_value());
    const auto stored = [&](int k) {
        const auto& e = dir->entries[size_t(k - 1)];
        return Bytes(release.begin() + e.offset, release.begin() + e.offset + e.size);
    };
    ASSERT_NE(stored(4), stored(5));
    // Entry 6 points at entry 4's stored bytes: unscrambled with key 6 they come out wrong.
    SetDirectoryField(release, OffsetField(6), dir->entries[3].offset);
    SetDirectoryField(release, SizeField(6), dir->entries[3].size);
    Start(release);

    ExtractAll();

    ExpectFile(sim, EntryPath(4), files[3]);
    ExpectFile(sim, EntryPath(5), files[3]);
    ASSERT_NE(EntryKey(4), EntryKey(6));
    Bytes wrong = files[3];
    for (auto& b : wrong) b ^= EntryKey(4) ^ EntryKey(6);
    ExpectFile(sim, EntryPath(6), wrong);
}

TEST_F(Extraction, EntriesThatDoNotFitTheFileStillEndAndNeverOverfillTheBar) {
    EntryFiles files = SampleEntries();
    Bytes release = BuildSimRelease(files);
    const auto dir = wmrelease::ReadDirectory(release, nullptr);
    ASSERT_TRUE(dir.has_value());
    // Entry 7: negative size. Entry 8: ten million bytes from its own offset,
    // far past the end of the file. TotalSize stays right, so it validates.
    SetDirectoryField(release, SizeField(7), -5);
    SetDirectoryField(release, SizeField(8), 10'000'000);
    Start(release);

    sim.reads.clear();
    ExtractOne(7);
    ASSERT_EQ(sim.reads.size(), 1u);
    EXPECT_EQ(sim.reads[0].count, 0u);
    EXPECT_EQ(sim.FileBytes(EntryPath(7)), "");
    EXPECT_EQ(sim.FileDate(EntryPath(7)), 0x2052);

    sim.reads.clear();
    ExtractOne(8);
    EXPECT_EQ(sim.reads.size(), 611u);  // 10,000,000 bytes in blocks of 16,384
    for (const HandleCall& r : sim.reads) ASSERT_LE(r.count, 16384u);
    // What the file holds from entry 8's offset on, unscrambled with key 8.
    Bytes rest(release.begin() + dir->entries[7].offset, release.end());
    for (auto& b : rest) b ^= EntryKey(8);
    ExpectFile(sim, EntryPath(8), rest);

    ExtractAll();  // the entries after 8 have been counted once already
    EXPECT_LT(RemainingBytes, 0);
    ExpectBar(57);
}

}  // namespace
}  // namespace wm::test
