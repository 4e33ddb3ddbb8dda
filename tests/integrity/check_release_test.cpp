// The integrity test on the simulated PC: the record at S - 70, the window,
// the blocks and the bar, changed bytes, short and failed reads, read-only
// archives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "integrity/reference.h"
#include "integrity/release_check.h"
#include "simpc/sim_pc.h"

namespace wm::test {
namespace {

// The archive C:\REL\WM3000A3.ZIP with SourceDir C:\REL, and the test
// screen's bar row drawn: dots in AttrCode 132 (14 on colour) on a blank
// screen.
class CheckReleaseTest : public ::testing::Test {
protected:
    static constexpr const char* kArchive = "C:\\REL\\WM3000A3.ZIP";
    static constexpr uint8_t kDot = 0xF9, kBarAttr = 14, kFilledAttr = 112;
    static constexpr uint8_t kScreenAttr = 7;

    void SetUp() override {
        SourceDir = MakeText("C:\\REL");
        sim.MakeDirs("C:\\REL");
        sim.FillScreen(' ', kScreenAttr);
        for (int c = 12; c <= 68; ++c) {
            uint8_t* cell = sim.VideoMemory(kColourSegment) + (15 * 80 + c) * 2;
            cell[0] = kDot;
            cell[1] = kBarAttr;
        }
    }

    void Place(const std::string& archive, uint8_t attr = kAttrArchive) {
        sim.PutFile(kArchive, archive, attr);
        size_ = int32_t(archive.size());
    }

    // Runs the test; reads_ counts its read calls, the record's included.
    ReleaseCheckRun Check() {
        ReleaseCheckRun run{};
        const int before = sim.Calls(sim::Op::Read);
        const auto result = sim.Run([&] { RunReleaseCheck(ReleaseArchiveName(), size_, run); });
        EXPECT_FALSE(result.exited);
        EXPECT_EQ(sim.OpenHandleCount(), 0) << "the archive is closed again";
        reads_ = sim.Calls(sim::Op::Read) - before;
        return run;
    }

    // The whole screen as SetUp drew it, with the bar's first `cells` cells
    // in the filled attribute and their characters kept.
    void ExpectBar(int cells) {
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                const bool bar = r == 15 && c >= 12 && c <= 68;
                ASSERT_EQ(sim.CharAt(r, c), bar ? kDot : ' ') << "row " << r << " column " << c;
                ASSERT_EQ(sim.AttrAt(r, c), bar && c < 12 + cells ? kFilledAttr : bar ? kBarAttr : kScreenAttr)
                    << "row " << r << " column " << c;
            }
        }
    }

    sim::SimPc sim;
    int32_t size_ = 0;
    int reads_ = 0;
};

TEST_F(CheckReleaseTest, AStampedArchivePassesReadInBlocksOf16384) {
    struct Case {
        size_t body;
        int reads;  // the record, then the blocks
        int bar;
    };
    // The reference sums split the stretch into blocks of 16384 and mask
    // each: equal sums show the same blocks were read.
    const Case cases[] = {
        {0, 1, 0},  // 70 bytes: the record at offsets 0 to 66, nothing summed
        {1, 2, 57},
        {16384, 2, 57},
        {16385, 3, 57},  // 16384 and 1, two masks
        {40000, 4, 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        SetUp();
        const std::string body = Noise(c.body, uint32_t(c.body));
        Place(Stamped(body));
        const ReleaseCheckRun run = Check();
        EXPECT_TRUE(run.passed);
        EXPECT_EQ(run.summedLength, int32_t(c.body));
        EXPECT_EQ(AsSums(run.sums), ReferenceSums(body, body.size()));
        EXPECT_EQ(reads_, c.reads);
        ExpectBar(c.bar);
    }
}

TEST_F(CheckReleaseTest, TheSingleByteOfASecondBlockIsPosition1) {
    // The single byte of the second block counts in every sum but one whose
    // skip is 1, and the masks enter twice: compare with the reference and
    // with the straightforward sum of one 16385-byte pass (which differs).
    const std::string body = Noise(16385, 3);
    Place(Stamped(body));
    const ReleaseCheckRun run = Check();
    EXPECT_TRUE(run.passed);
    for (int k = 0; k < 4; ++k) {
        uint16_t onePass = kSumParameters[k].seed;
        for (size_t p = 0; p < body.size(); ++p)
            if ((p + 1) % 256 != kSumParameters[k].skip) onePass = BitwiseCrc(onePass, uint8_t(body[p]));
        onePass ^= kSumParameters[k].mask;
        EXPECT_NE(run.sums[size_t(k)], onePass) << "sum " << k + 1;
    }
}

TEST_F(CheckReleaseTest, TheLengthFieldLessTwoWithinTheWindowIsSummed) {
    const std::string body = Noise(20000, 11);
    const int32_t S = int32_t(body.size()) + kRecordBack;
    struct Case {
        int32_t summed;    // field less 2
        int32_t expected;  // what is summed
    };
    const Case cases[] = {{S - 8192, S - 8192}, {S - 8193, S}, {S, S}, {S + 1, S}, {S - 70, S - 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summed);
        SetUp();
        const std::string archive = WithRecord(body, Hex(uint32_t(c.summed + 2), 5), Sums{});
        Place(archive);
        const ReleaseCheckRun run = Check();
        EXPECT_EQ(run.lengthValue, c.summed + 2);
        EXPECT_EQ(run.summedLength, c.expected);
        EXPECT_EQ(AsSums(run.sums), ReferenceSums(archive, size_t(c.expected)));
        EXPECT_FALSE(run.passed) << "the check fields hold zeros";
        ExpectBar(57);
    }
}

TEST_F(CheckReleaseTest, LengthField00002ReadsNothingAndKeepsTheSeeds) {
    Place(WithRecord(Noise(5000), "00002", Seeds()));
    const ReleaseCheckRun run = Check();
    EXPECT_TRUE(run.passed);
    EXPECT_EQ(run.summedLength, 0);
    EXPECT_EQ(AsSums(run.sums), Seeds());
    EXPECT_EQ(reads_, 1) << "the record only";
    ExpectBar(0);
}

TEST_F(CheckReleaseTest, AnArchiveShorterThan70BytesFailsWithoutABlock) {
    for (size_t size : {69u, 1u, 0u}) {
        SCOPED_TRACE(size);
        SetUp();
        // Even a record that would pass: it is read from before the start.
        Place(Stamped("").substr(70 - size));
        const ReleaseCheckRun run = Check();
        EXPECT_TRUE(run.opened);
        EXPECT_FALSE(run.recordRead);
        EXPECT_FALSE(run.passed);
        EXPECT_EQ(reads_, 1) << "the record only";
        ExpectBar(0);
    }
}

TEST_F(CheckReleaseTest, AnyChangedByteInTheSummedStretchFails) {
    const std::string body = Noise(40000, 5);
    const std::string archive = Stamped(body);
    struct Case {
        size_t offset;
        bool passes;
    };
    const Case cases[] = {
        {0, false},      {6, false},     {63, false},    {16383, false},
        {16384, false},  {16390, false}, {32767, false}, {32768, false},
        {39999, false},  // the last summed byte
        {40000 + 30, true},  // the record's note is not interpreted
        {40000 + 68, true},  // nor are its last three bytes read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        SetUp();
        std::string changed = archive;
        changed[c.offset] = char(changed[c.offset] ^ 0x01);
        Place(changed);
        const ReleaseCheckRun run = Check();
        EXPECT_EQ(run.passed, c.passes);
        if (c.offset >= body.size()) continue;
        // A sum whose skip meets the byte's in-block position does not see it.
        const int position = int(c.offset % kSumBlockSize) + 1;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(run.sums[size_t(k)] == run.checks[size_t(k)], position % 256 == kSumParameters[k].skip)
                << "sum " << k + 1;
    }
}

TEST_F(CheckReleaseTest, AShortOrFailedReadEndsTheTestAndFailsIt) {
    const std::string archive = Stamped(Noise(40000, 9));
    struct Case {
        const char* what;
        bool shortRead;  // else a failure
        int nth;         // which read
        uint16_t maxBytes;
        int bar;  // the blocks read in full
    };
    const Case cases[] = {
        {"record short", true, 1, 66, 0},
        {"first block short", true, 2, 16383, 0},
        {"second block empty", true, 3, 0, 23},
        {"last block short", true, 4, 7231, 46},
        {"first block fails", false, 2, 0, 0},
        {"record read fails", false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Place(archive);
        const int before = sim.Calls(sim::Op::Read);
        if (c.shortRead)
            sim.ShortOnce(sim::Op::Read, before + c.nth, c.maxBytes);
        else
            sim.FailOnce(sim::Op::Read, before + c.nth, kErrGeneralFailure);
        const ReleaseCheckRun run = Check();
        EXPECT_FALSE(run.passed);
        EXPECT_EQ(reads_, c.nth) << "no read after the one that came back short";
        ExpectBar(c.bar);
    }
}

TEST_F(CheckReleaseTest, AReadOnlyArchivePasses) {
    // A genuine archive on a write-protected disk or CD: the test only reads.
    struct Case {
        const char* what;
        bool readOnlyFile, readOnlyDrive;
    };
    const Case cases[] = {{"read-only file", true, false}, {"read-only drive", false, true}, {"both", true, true}};
    const std::string archive = Stamped(Noise(3000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        sim.SetReadOnlyDrive('C', false);
        Place(archive, uint8_t(c.readOnlyFile ? kAttrArchive | kAttrReadOnly : kAttrArchive));
        sim.SetReadOnlyDrive('C', c.readOnlyDrive);
        ASSERT_LT(sim.DosOpen(kArchive, kOpenReadWrite), 0) << "an open for writing would fail";
        bool passed = false;
        sim.Run([&] { passed = CheckRelease(ReleaseArchiveName(), size_); });
        EXPECT_TRUE(passed);
        EXPECT_EQ(sim.OpenHandleCount(), 0);
    }
}

TEST_F(CheckReleaseTest, AnArchiveThatCannotBeOpenedFails) {
    // SourceDir names the directory: the same archive one level up is not it.
    sim.PutFile("C:\\WM3000A3.ZIP", Stamped(Noise(3000)));
    size_ = 3070;
    const ReleaseCheckRun run = Check();
    EXPECT_FALSE(run.opened);
    EXPECT_FALSE(run.passed);
    EXPECT_EQ(reads_, 0);
    ExpectBar(0);
}

TEST_F(CheckReleaseTest, TheBarGrowsOncePerBlock) {
    Place(Stamped(Noise(32768, 13)));
    std::vector<int> cellsBeforeRead;  // filled cells as each read starts
    sim.onOp = [&](sim::SimPc& pc, sim::Op op) {
        if (op != sim::Op::Read) return;
        int cells = 0;
        while (cells < 57 && pc.AttrAt(15, 12 + cells) == kFilledAttr) ++cells;
        cellsBeforeRead.push_back(cells);
    };
    const ReleaseCheckRun run = Check();
    EXPECT_TRUE(run.passed);
    EXPECT_EQ(cellsBeforeRead, (std::vector<int>{0, 0, 28}));
    ExpectBar(57);
}

}  // namespace
}  // namespace wm::test
