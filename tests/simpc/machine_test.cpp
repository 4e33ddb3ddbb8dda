// The simulated PC's machine side: display and BIOS, start-up data, exec,
// fault injection and the run that captures the program's end.
#include <gtest/gtest.h>

#include <string>

#include "simpc/sim_pc.h"

namespace wm::sim {
namespace {

TEST(Display, ColourAndMonochromeAdapters) {
    struct Case {
        bool mono;
        uint16_t equipment;
        uint8_t mode;
        uint16_t shape;
    } cases[] = {{false, 0x0020, 3, 0x0607}, {true, 0x0030, 7, 0x0B0D}};
    for (const auto& c : cases) {
        SimPc sim;
        sim.SetMonochrome(c.mono);
        EXPECT_EQ(sim.BiosEquipment(), c.equipment);
        EXPECT_EQ(sim.BiosVideoMode(), c.mode);
        EXPECT_EQ(sim.CursorShape(), c.shape);
        sim.BiosSetCursorShape(0x2000);
        EXPECT_EQ(sim.CursorShape(), 0x2000);
    }
}

TEST(Display, OnePageWhateverTheSegment) {
    SimPc sim;
    EXPECT_EQ(sim.VideoMemory(kColourSegment), sim.VideoMemory(kMonoSegment));
    EXPECT_EQ(sim.RowText(24), std::string(80, ' '));
    EXPECT_EQ(sim.AttrAt(24, 79), 0x07);
    uint8_t* v = sim.VideoMemory(kColourSegment);
    v[(3 * 80 + 5) * 2] = 'Q';
    v[(3 * 80 + 5) * 2 + 1] = 0x1E;
    v[kVideoBytes - 2] = 'Z';
    EXPECT_EQ(sim.CharAt(3, 5), 'Q');
    EXPECT_EQ(sim.AttrAt(3, 5), 0x1E);
    EXPECT_EQ(sim.RowText(3), std::string(5, ' ') + "Q" + std::string(74, ' '));
    EXPECT_EQ(sim.CharAt(24, 79), 'Z');
    EXPECT_THROW(sim.CharAt(25, 0), std::out_of_range);
    EXPECT_THROW(sim.AttrAt(0, 80), std::out_of_range);
    sim.FillScreen(0xB0, 0x70);
    EXPECT_EQ(sim.CharAt(0, 0), 0xB0);
    EXPECT_EQ(sim.AttrAt(24, 79), 0x70);
}

TEST(Display, CursorBorderAndTeletype) {
    SimPc sim;
    sim.BiosSetCursorPos(12, 40);
    uint8_t row = 0, col = 0;
    sim.BiosGetCursorPos(row, col);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(col, 40);
    EXPECT_EQ(sim.BiosDataArea()[0x50], 40);  // where the BIOS keeps it
    EXPECT_EQ(sim.BiosDataArea()[0x51], 12);
    sim.BiosSetBorder(9);
    EXPECT_EQ(sim.Border(), 9);

    sim.BiosTeletype(7);
    sim.BiosTeletype(7);
    EXPECT_EQ(sim.BellCount(), 2);
    EXPECT_EQ(sim.CursorRow(), 12);  // the bell moves nothing
    EXPECT_EQ(sim.CursorCol(), 40);
    EXPECT_EQ(sim.CharAt(12, 40), ' ');

    sim.SetCursor(24, 78);
    sim.VideoMemory(0)[(24 * 80 + 78) * 2 + 1] = 0x1F;
    for (char c : std::string("ab\rc\nd")) sim.BiosTeletype(uint8_t(c));
    // "a" at 78, "b" at 79 wraps and scrolls; the carriage return and "c",
    // then the line feed scrolls again and "d" follows "c".
    EXPECT_EQ(sim.CharAt(22, 78), 'a');
    EXPECT_EQ(sim.CharAt(22, 79), 'b');
    EXPECT_EQ(sim.AttrAt(22, 78), 0x1F);
    EXPECT_EQ(sim.CharAt(23, 0), 'c');
    EXPECT_EQ(sim.CharAt(24, 1), 'd');
    EXPECT_EQ(sim.CursorRow(), 24);
    EXPECT_EQ(sim.CursorCol(), 2);
    EXPECT_THROW(sim.SetCursor(0, 80), std::out_of_range);
}

TEST(StartUp, TailPathAndEnvironment) {
    SimPc sim;
    uint8_t length = 99;
    const uint8_t* tail = sim.CommandTail(length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(tail[0], '\r');
    EXPECT_EQ(sim.ProgramPath(), nullptr);
    EXPECT_EQ(sim.GetEnv("COMSPEC"), nullptr);

    sim.SetCommandTail(" /Q");
    sim.SetProgramPath("C:\\WM3000A3.EXE");
    sim.SetEnv("COMSPEC", "C:\\COMMAND.COM");
    tail = sim.CommandTail(length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail), length + 1), " /Q\r");
    EXPECT_STREQ(sim.ProgramPath(), "C:\\WM3000A3.EXE");
    EXPECT_STREQ(sim.GetEnv("COMSPEC"), "C:\\COMMAND.COM");
    sim.SetCommandTail(std::string(200, 'x'));
    sim.CommandTail(length);
    EXPECT_EQ(length, 127);
    sim.SetEnv("COMSPEC", std::nullopt);
    sim.SetProgramPath(std::nullopt);
    EXPECT_EQ(sim.GetEnv("COMSPEC"), nullptr);
    EXPECT_EQ(sim.ProgramPath(), nullptr);
}

TEST(Exec, RecordsTheCallAndLetsTheTestActAsTheChild) {
    SimPc sim;
    sim.MakeDirs("C:\\WM");
    sim.SetCurrentDir("C:\\WM");
    EXPECT_EQ(sim.DosExec("C:\\COMMAND.COM", "/C WM.EXE EXPORT"), 0);
    sim.onExec = [](SimPc& s, const ExecCall& call) -> int16_t {
        s.PutFile("C:\\WM\\OLD-CFG.ZIP", call.tail);
        return -kErrInsufficientMemory;
    };
    EXPECT_EQ(sim.DosExec("C:\\COMMAND.COM", "/C PKZIP OLD-CFG.ZIP *.CFG"), -kErrInsufficientMemory);
    EXPECT_EQ(sim.FileBytes("C:\\WM\\OLD-CFG.ZIP"), "/C PKZIP OLD-CFG.ZIP *.CFG");
    sim.FailOnce(Op::Exec, 3, kErrFileNotFound);
    EXPECT_EQ(sim.DosExec("C:\\COMMAND.COM", "/C X"), -kErrFileNotFound);
    ASSERT_EQ(sim.execs.size(), 2u);  // the failed start is not recorded
    EXPECT_EQ(sim.execs[0].program, "C:\\COMMAND.COM");
    EXPECT_EQ(sim.execs[0].tail, "/C WM.EXE EXPORT");
    EXPECT_EQ(sim.execs[0].currentDir, "C:\\WM");
    EXPECT_EQ(sim.execs[1].tail, "/C PKZIP OLD-CFG.ZIP *.CFG");
    EXPECT_EQ(sim.Calls(Op::Exec), 3);
}

TEST(Faults, OnceAndFromThenOn) {
    SimPc sim;
    sim.PutFile("C:\\F", "data");
    sim.FailOnce(Op::Open, 2, kErrSharingViolation);
    sim.FailFrom(Op::Delete, 2, kErrAccessDenied);
    struct Step {
        Op op;
        int32_t result;
    } steps[] = {
        {Op::Open, 5},  {Op::Open, -kErrSharingViolation}, {Op::Open, 6},
        {Op::Delete, -kErrFileNotFound}, {Op::Delete, -kErrAccessDenied}, {Op::Delete, -kErrAccessDenied},
    };
    for (const auto& s : steps) {
        int32_t got = s.op == Op::Open ? sim.DosOpen("C:\\F", kOpenRead) : sim.DosDelete("C:\\NOPE");
        EXPECT_EQ(got, s.result);
    }
    EXPECT_EQ(sim.OpenHandleCount(), 2);  // the failed open took no handle
    EXPECT_EQ(sim.DosDelete("C:\\F"), -kErrAccessDenied);
    EXPECT_TRUE(sim.Exists("C:\\F"));  // a failing call does nothing else
    EXPECT_EQ(sim.Calls(Op::Open), 3);
    EXPECT_EQ(sim.Calls(Op::Delete), 4);
    EXPECT_EQ(sim.Calls(Op::Rename), 0);

    DiskFree f{};
    sim.FailOnce(Op::FreeSpace, 1, kErrGeneralFailure);
    EXPECT_FALSE(sim.DosFreeSpace(0, f));
    EXPECT_TRUE(sim.DosFreeSpace(0, f));
    sim.AddDrive('D');
    sim.FailOnce(Op::SelectDrive, 1, kErrInvalidDrive);
    EXPECT_EQ(sim.DosSelectDrive(3), 26);
    EXPECT_EQ(sim.DosCurrentDrive(), 2);
    EXPECT_THROW(sim.FailOnce(Op::ReadKey, 1, 1), std::invalid_argument);
}

TEST(Faults, ShortTransfers) {
    SimPc sim;
    sim.PutFile("C:\\F", "0123456789");
    int16_t h = sim.DosOpen("C:\\F", kOpenReadWrite);
    sim.ShortOnce(Op::Read, 2, 3);
    sim.ShortOnce(Op::Write, 1, 1);
    char buf[10] = {};
    EXPECT_EQ(sim.DosRead(h, 4, buf), 4);
    EXPECT_EQ(sim.DosRead(h, 4, buf), 3);  // at most 3, reported as 3
    EXPECT_EQ(std::string(buf, 4), "4563");  // the rest of buf untouched
    EXPECT_EQ(sim.DosRead(h, 4, buf), 3);   // only 3 are left
    EXPECT_EQ(sim.DosSeek(h, 0, 0), 0);
    EXPECT_EQ(sim.DosWrite(h, 3, "abc"), 1);
    EXPECT_EQ(sim.DosWrite(h, 3, "xyz"), 3);
    EXPECT_EQ(sim.FileBytes("C:\\F"), "axyz456789");
    EXPECT_THROW(sim.ShortOnce(Op::Seek, 1, 1), std::invalid_argument);
    EXPECT_EQ(sim.DosClose(h), 0);
}

TEST(Faults, OnOpSeesEveryDosOperation) {
    SimPc sim;
    std::vector<Op> seen;
    sim.onOp = [&](SimPc&, Op op) { seen.push_back(op); };
    sim.FailOnce(Op::Create, 1, kErrAccessDenied);
    FindData dta{};
    EXPECT_EQ(sim.DosCreate("C:\\X", 0), -kErrAccessDenied);
    EXPECT_EQ(sim.DosFindFirst("C:\\*.*", 0, dta), -kErrNoMoreFiles);
    EXPECT_EQ(sim.DosMakeDir("C:\\D"), 0);
    EXPECT_EQ(seen, (std::vector<Op>{Op::Create, Op::FindFirst, Op::MakeDir}));
}

TEST(Run, CapturesTheExitCode) {
    SimPc sim;
    int after = 0;
    auto r = sim.Run([&] {
        sim.DosExit(200);
        ++after;
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 200);
    EXPECT_FALSE(r.outOfKeys);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(&ThePc(), &sim);

    r = sim.Run([&] { ThePc().DosExit(0); });  // through the interface
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0);

    r = sim.Run([] {});  // a body that returns
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.code, -1);
    EXPECT_FALSE(r.outOfKeys);

    // A run inside a child program's hook ends only that run.
    sim.onExec = [](SimPc& s, const ExecCall&) -> int16_t {
        auto inner = s.Run([&s] { s.DosExit(7); });
        return int16_t(inner.code);
    };
    r = sim.Run([&] { sim.DosExit(uint8_t(sim.DosExec("X", ""))); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.code, 7);
}

TEST(RunDeathTest, ExitOutsideRunAborts) {
    EXPECT_DEATH(
        {
            SimPc sim;
            sim.DosExit(3);
        },
        "outside SimPc::Run");
}

}  // namespace
}  // namespace wm::sim
