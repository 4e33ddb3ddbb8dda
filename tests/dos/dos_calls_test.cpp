// The DOS wrappers' handle operations: what a failed open, a failing call
// and an over-reporting machine give back.
#include <gtest/gtest.h>

#include <cstring>

#include "dos/dos_calls.h"
#include "dos/recording_sim.h"

namespace wm::test {
namespace {

// A machine that claims to have moved more bytes than it was asked for.
class OverReportingSim : public sim::SimPc {
public:
    int32_t DosRead(int16_t, uint16_t count, void*) override { return int32_t(count) + 5; }
    int32_t DosWrite(int16_t, uint16_t count, const void*) override { return int32_t(count) + 5; }
};

TEST(Handles, ANegativeHandleReachesNoDosCall) {
    sim::SimPc sim;
    sim.PutFile("C:\\A.TXT", "abcdef");
    for (int16_t handle : {int16_t(-1), int16_t(-2), int16_t(-5), int16_t(-6), int16_t(INT16_MIN)}) {
        SCOPED_TRACE(handle);
        uint8_t buffer[8];
        std::memset(buffer, 0xEE, sizeof buffer);
        const int reads = sim.Calls(sim::Op::Read), writes = sim.Calls(sim::Op::Write);
        const int seeks = sim.Calls(sim::Op::Seek), closes = sim.Calls(sim::Op::Close);
        uint16_t read = 1, written = 1;

        ASSERT_FALSE(sim.Run([&] {
                           read = HandleRead(handle, sizeof buffer, buffer);
                           written = HandleWrite(handle, sizeof buffer, buffer);
                           HandleSeek(handle, 3);
                           HandleClose(handle);
                       }).exited);

        EXPECT_EQ(read, 0);
        EXPECT_EQ(written, 0);
        for (uint8_t b : buffer) EXPECT_EQ(b, 0xEE);
        EXPECT_EQ(sim.Calls(sim::Op::Read), reads);
        EXPECT_EQ(sim.Calls(sim::Op::Write), writes);
        EXPECT_EQ(sim.Calls(sim::Op::Seek), seeks);
        EXPECT_EQ(sim.Calls(sim::Op::Close), closes);
    }
}

TEST(Handles, AFailingReadOrWriteCountsZero) {
    for (sim::Op op : {sim::Op::Read, sim::Op::Write}) {
        SCOPED_TRACE(op == sim::Op::Read ? "read" : "write");
        sim::SimPc sim;
        uint16_t moved = 1;
        ASSERT_FALSE(sim.Run([&] {
                           const int16_t h = HandleCreate(MakeText("C:\\F.DAT"));
                           ASSERT_GE(h, 0);
                           uint8_t buffer[16] = {};
                           HandleWrite(h, sizeof buffer, buffer);
                           HandleSeek(h, 0);
                           sim.FailOnce(op, sim.Calls(op) + 1, kErrAccessDenied);
                           moved = op == sim::Op::Read ? HandleRead(h, sizeof buffer, buffer)
                                                       : HandleWrite(h, sizeof buffer, buffer);
                           HandleClose(h);
                       }).exited);
        EXPECT_EQ(moved, 0);
    }
}

TEST(Handles, NeverMoreThanAsked) {
    OverReportingSim sim;
    uint8_t buffer[100] = {};
    uint16_t read = 0, written = 0;
    ASSERT_FALSE(sim.Run([&] {
                       read = HandleRead(5, 40, buffer);
                       written = HandleWrite(5, 60, buffer);
                   }).exited);
    EXPECT_EQ(read, 40);
    EXPECT_EQ(written, 60);
}

TEST(Handles, OpenIsForReadingSoReadOnlyFilesOpen) {
    struct Case {
        const char* name;
        uint8_t attr;
        bool exists;
        int16_t result;  // 1: any handle
    };
    const Case cases[] = {
        {"ordinary", kAttrArchive, true, 1},
        {"read-only", kAttrArchive | kAttrReadOnly, true, 1},
        {"read-only, hidden, system", kAttrReadOnly | kAttrHidden | kAttrSystem, true, 1},
        {"missing", 0, false, -kErrFileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSim sim;
        sim.MakeDirs("C:\\DISK");
        if (c.exists) sim.PutFile("C:\\DISK\\PROG.EXE", "program", c.attr);
        int16_t handle = 0;
        uint8_t buffer[7] = {};
        uint16_t read = 0;
        ASSERT_FALSE(sim.Run([&] {
                           handle = HandleOpen(MakeText("C:\\DISK\\PROG.EXE"));
                           read = HandleRead(handle, sizeof buffer, buffer);
                       }).exited);
        ASSERT_EQ(sim.opens.size(), 1u);
        EXPECT_EQ(sim.opens[0].mode, kOpenRead | kShareDenyNone);
        if (c.result > 0) {
            EXPECT_GE(handle, 5);
            EXPECT_EQ(read, 7);
            EXPECT_EQ(std::string(buffer, buffer + 7), "program");
        } else {
            EXPECT_EQ(handle, c.result);
            EXPECT_EQ(read, 0);
        }
    }
}

TEST(Handles, CreateGivesAnEmptyArchiveFileOrTheErrorNegated) {
    struct Case {
        const char* name;
        std::optional<uint8_t> existingAttr;
        bool created;
    };
    const Case cases[] = {
        {"new", std::nullopt, true},
        {"existing, longer", kAttrArchive, true},
        {"existing read-only", kAttrReadOnly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimPc sim;
        if (c.existingAttr) sim.PutFile("C:\\OUT.DAT", std::string(500, 'o'), *c.existingAttr);
        int16_t handle = 0;
        ASSERT_FALSE(sim.Run([&] {
                           handle = HandleCreate(MakeText("C:\\OUT.DAT"));
                           HandleClose(handle);
                       }).exited);
        if (c.created) {
            EXPECT_GE(handle, 5);
            EXPECT_EQ(sim.FileBytes("C:\\OUT.DAT"), "");
            EXPECT_EQ(sim.Attr("C:\\OUT.DAT"), kAttrArchive);
        } else {
            EXPECT_EQ(handle, -kErrAccessDenied);
            EXPECT_EQ(sim.FileBytes("C:\\OUT.DAT"), std::string(500, 'o'));
        }
        EXPECT_EQ(sim.OpenHandleCount(), 0);
    }
}

}  // namespace
}  // namespace wm::test

namespace wm::test {
namespace {

// 68h: a DOS without it (error 1) has nothing to wait for; any other error
// means the data may not be on the disk. A failed open commits nothing.
TEST(Handles, ACommitIsDoneUnlessTheDiskRefusedIt) {
    struct Case {
        int16_t error;  // 0: none
        bool done;
    };
    for (const Case c : {Case{0, true}, Case{kErrInvalidFunction, true}, Case{kErrGeneralFailure, false},
                         Case{kErrInvalidHandle, false}}) {
        SCOPED_TRACE(c.error);
        sim::SimPc sim;
        bool done = !c.done, negative = true;
        ASSERT_FALSE(sim.Run([&] {
                           const int16_t h = HandleCreate(MakeText("C:\\F.DAT"));
                           ASSERT_GE(h, 0);
                           if (c.error != 0) sim.FailOnce(sim::Op::Commit, 1, c.error);
                           done = HandleCommit(h);
                           negative = HandleCommit(-kErrAccessDenied);
                           HandleClose(h);
                       }).exited);
        EXPECT_EQ(done, c.done);
        EXPECT_FALSE(negative);
        EXPECT_EQ(sim.Calls(sim::Op::Commit), 1);
    }
}

}  // namespace
}  // namespace wm::test
