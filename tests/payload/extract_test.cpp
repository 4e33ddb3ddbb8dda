// Extraction on the simulated PC: the files, their date and attributes, the
// blocks, the keys, the bar, and the faults the installation goes on through.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>

#include "payload/payload_fixture.h"
#include "screen/console.h"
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
        // The stamp reopens the new file, still under its temporary name,
        // for reading and writing, compatibility sharing.
        ASSERT_EQ(sim.opens.size(), 1u);
        EXPECT_EQ(sim.opens[0].path, TempPath(c.k).substr(6));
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

TEST_F(Extraction, AnExistingLongerFileIsReplaced) {
    const EntryFiles files = SampleEntries();
    Start(BuildSimRelease(files));
    sim.PutFile(EntryPath(1), std::string(50'000, 'x'), kAttrArchive, 0x1111, 0x2222);

    ExtractOne(1);

    ExpectFile(sim, EntryPath(1), files[0]);
    EXPECT_EQ(sim.FileDate(EntryPath(1)), 0x2052);
    EXPECT_EQ(sim.FileTime(EntryPath(1)), 0x43C0);
}

// The ways an entry can fail to be written completely; each stops the
// installation at that entry.
struct StopCase {
    const char* name;
    std::function<void(sim::SimPc&)> arm;  // the fault, armed just before the extraction
    int entry;                             // the entry that fails
    bool diskFull;
};

// The nth call of op from now on, counted from the calls made so far.
std::function<void(sim::SimPc&)> FailNext(sim::Op op, int nth, int16_t error) {
    return [=](sim::SimPc& s) { s.FailOnce(op, s.Calls(op) + nth, error); };
}

// A small entry makes one create, seek, read and write, and two closes (its
// own and the stamp's), so entry 5's own close is the 9th from now.
const StopCase kStopCases[] = {
    {"CreateFails", FailNext(sim::Op::Create, 2, kErrTooManyOpenFiles), 2, false},
    {"SeekFails", FailNext(sim::Op::Seek, 5, kErrInvalidHandle), 5, false},
    {"ReadFails", FailNext(sim::Op::Read, 5, kErrGeneralFailure), 5, false},
    {"ReadShort", [](sim::SimPc& s) { s.ShortOnce(sim::Op::Read, s.Calls(sim::Op::Read) + 5, 50); }, 5, false},
    {"WriteFails", FailNext(sim::Op::Write, 5, kErrAccessDenied), 5, false},
    {"WriteShort", [](sim::SimPc& s) { s.ShortOnce(sim::Op::Write, s.Calls(sim::Op::Write) + 5, 50); }, 5, true},
    {"CloseFails", FailNext(sim::Op::Close, 9, kErrInvalidHandle), 5, false},
    // Entries 1 to 3 take 137 + 174 + 211 = 522 bytes; entry 4 (248) does not fit.
    {"DiskFills", [](sim::SimPc& s) { s.SetFreeBytes('C', 600); }, 4, true},
    // A read-only file of the name cannot be replaced: the rename is refused.
    {"ReadOnlyFileOfTheName",
     [](sim::SimPc& s) { s.PutFile("C:\\WM\\WMUTIL.EXE", "OLD", kAttrArchive | kAttrReadOnly, 0x1234, 0x0567); }, 2,
     false},
};

class ExtractionStops : public Extraction, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ExtractionStops, RemovesThePartialFileNamesItAndEndsWithCode200) {
    const StopCase& c = GetParam();
    const EntryFiles files = SampleEntries();
    Start(BuildSimRelease(files));
    c.arm(sim);
    const std::string oldFile = sim.FileBytes(EntryPath(c.entry)).value_or("<missing>");

    const auto result = sim.Run([] {
        for (int k = 1; k <= kEntryCount; ++k) ExtractEntry(k);
    });

    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, kExitFatal);
    for (int k = 1; k < c.entry; ++k) ExpectFile(sim, EntryPath(k), files[size_t(k - 1)]);
    EXPECT_EQ(sim.FileBytes(EntryPath(c.entry)).value_or("<missing>"), oldFile) << "the failing entry's own name";
    for (int k = c.entry + 1; k <= kEntryCount; ++k) EXPECT_FALSE(sim.Exists(EntryPath(k))) << EntryNames[k - 1];
    EXPECT_FALSE(sim.Exists(TempPath(c.entry))) << "the partial file is removed";
    if (oldFile != "<missing>") {
        EXPECT_EQ(sim.FileDate(EntryPath(c.entry)), 0x1234);
        EXPECT_EQ(sim.FileTime(EntryPath(c.entry)), 0x0567);
    }

    // A cleared screen with the one line at its top and the cursor shown below it.
    const std::string line = std::string("Wendmoor installation failed: ") + EntryNames[c.entry - 1] +
                             (c.diskFull ? " could not be written, disk full." : " could not be written.");
    for (int r = 0; r < 25; ++r) {
        for (int col = 0; col < 80; ++col) {
            const char expected = r == 0 && size_t(col) < line.size() ? line[size_t(col)] : ' ';
            ASSERT_EQ(sim.CharAt(r, col), uint8_t(expected)) << "row " << r << " column " << col;
            ASSERT_EQ(sim.AttrAt(r, col), ConsoleAttr) << "row " << r << " column " << col;
        }
    }
    EXPECT_EQ(sim.CursorRow(), 1);
    EXPECT_EQ(sim.CursorCol(), 0);
    EXPECT_EQ(sim.CursorShape(), DefaultCursorShape(false));
}

INSTANTIATE_TEST_SUITE_P(Faults, ExtractionStops, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Extraction, AFailedStampLeavesTheCompleteFileWithTheDateOfItsWriting) {
    const EntryFiles files = SampleEntries();
    Start(BuildSimRelease(files));
    sim.SetClock(0x2345, 0x6789);
    sim.FailOnce(sim::Op::SetFileTime, sim.Calls(sim::Op::SetFileTime) + 3, kErrInvalidHandle);

    ExtractAll();

    for (int k = 1; k <= kEntryCount; ++k) {
        SCOPED_TRACE(EntryNames[k - 1]);
        ExpectFile(sim, EntryPath(k), files[size_t(k - 1)]);
        EXPECT_EQ(sim.FileDate(EntryPath(k)), k == 3 ? 0x2345 : 0x2052);
        EXPECT_FALSE(sim.Exists(TempPath(k)));
    }
}

TEST_F(Extraction, TheRealNameAppearsOnlyOnceTheFileIsCompleteAndStamped) {
    const EntryFiles files = SampleEntries();
    Start(BuildSimRelease(files));
    sim.PutFile(EntryPath(6), "an older file of the name");
    // At every call of the extraction, a file under an entry's own name is
    // either what was there before or the complete, stamped entry.
    int checked = 0;
    sim.onOp = [&](sim::SimPc& s, sim::Op) {
        for (int k = 1; k <= kEntryCount; ++k) {
            const auto bytes = s.FileBytes(EntryPath(k));
            if (!bytes || (k == 6 && *bytes == "an older file of the name")) continue;
            ASSERT_TRUE(*bytes == AsString(files[size_t(k - 1)])) << EntryNames[k - 1];
            ASSERT_EQ(s.FileDate(EntryPath(k)), 0x2052) << EntryNames[k - 1];
            ++checked;
        }
    };

    ExtractAll();

    sim.onOp = nullptr;
    EXPECT_GT(checked, 0);
    for (int k = 1; k <= kEntryCount; ++k) ExpectFile(sim, EntryPath(k), files[size_t(k - 1)]);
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

TEST_F(Extraction, ANegativeSizeGivesAnEmptyFileAndOnePastTheFileStops) {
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

    // Entry 8 reads past the end of the file: the short read stops the
    // installation after one block, with nothing under its name.
    sim.reads.clear();
    const auto result = sim.Run([] { ExtractEntry(8); });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, kExitFatal);
    ASSERT_EQ(sim.reads.size(), 1u);
    EXPECT_EQ(sim.reads[0].count, 16384u);
    EXPECT_FALSE(sim.Exists(EntryPath(8)));
    EXPECT_FALSE(sim.Exists(TempPath(8)));
}

TEST_F(Extraction, SizesPastTheTotalNeverOverfillTheBar) {
    // Entry 18 counted twice: the bar stops at its 57 cells.
    Start(BuildSimRelease());
    ExtractAll();
    ExtractOne(kEntryCount);
    EXPECT_LT(RemainingBytes, 0);
    ExpectBar(57);
}

}  // namespace
}  // namespace wm::test
