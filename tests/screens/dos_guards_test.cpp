// What keeps a DOS run from ending half-way, on the simulated PC: the
// memory the export and the archiver get, ProgramHead read again after
// them, and the 0000h key Ctrl+Break leaves in the ring.
#include "screens/support.h"

namespace wm::test {
namespace {

// An upgrade of C:\WM whose WM.EXE and PKZIP are played by the test.
class ChildMemory : public WholeRun {
protected:
    void SetUp() override {
        WholeRun::SetUp();
        sim.PutFile("C:\\WM\\WM.EXE", "old");
        sim.PutFile("C:\\WM\\WMEDIT.EXE", "old editor");
        sim.SetFreeParagraphs(9000);
        TypeNewInstall(sim, "C:\\WM");
    }
};

// While a child runs the far block is DOS's: the child has the memory free
// before the run plus the block's 2,899 paragraphs. The block's bytes do not
// survive (the machine overwrites them), so whole release files afterwards
// show that ProgramHead was read again.
TEST_F(ChildMemory, EachChildHasTheFarBlocksMemoryAndTheReleaseIsWholeAfterwards) {
    std::vector<bool> heldDuringChild;
    sim.onExec = [&](sim::SimPc& s, const sim::ExecCall&) {
        heldDuringChild.push_back(s.FarBlockHeld());
        return int16_t(0);
    };
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    ASSERT_EQ(sim.execs.size(), 2u);  // the export, then the archiver
    for (const sim::ExecCall& call : sim.execs) EXPECT_EQ(call.freeParagraphs, 9000) << call.tail;
    EXPECT_EQ(heldDuringChild, (std::vector<bool>{false, false}));
    EXPECT_TRUE(sim.FarBlockHeld());
    EXPECT_EQ(sim.FreeParagraphs(), 9000 - 2899);
    EXPECT_TRUE(HasReleaseFiles(sim, "C:\\WM"));
}

// A child that keeps memory (a resident program) leaves too little for the
// block: the memory line on a cleared screen, exit 200, before the old
// program files are deleted.
TEST_F(ChildMemory, AChildThatKeepsTheMemoryStopsTheUpgradeBeforeAnyDeletion) {
    sim.onExec = [](sim::SimPc& s, const sim::ExecCall&) {
        s.SetFreeParagraphs(2899 - 640);  // 10 KB short
        return int16_t(0);
    };
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 200);
    EXPECT_EQ(sim.execs.size(), 1u);
    const Shot end = Capture(sim);
    ScreenModel model(kWhite);
    model.Put(0, 0, "Not enough memory for the installation: 10 KB more needed.", kWhite);
    EXPECT_TRUE(SameScreen(end, model));
    EXPECT_EQ(File("C:\\WM\\WM.EXE"), "old");
    EXPECT_EQ(File("C:\\WM\\WMEDIT.EXE"), "old editor");
}

// Ctrl+Break leaves 0000h in the ring: it does not end the title's wait.
// The first wait gets 0000h, the second a space: both find the title
// waiting with no key taken; the space then ends it.
TEST(BreakKey, A0000hKeyLeavesTheTitleWaiting) {
    sim::SimPc sim;
    PrepareMachine(sim);
    std::vector<std::pair<bool, int>> waits;  // title shown, keys taken
    sim.onKeyWait = [&](sim::SimPc& s, int keysTaken) {
        waits.emplace_back(CellsAre(Capture(s), 24, 18, "Press any key to begin installation procedure", kReverse),
                           keysTaken);
        if (waits.size() == 1) s.TypeKey(sim::Key{0, 0});
        if (waits.size() == 2) s.TypeText(" ");
    };
    RunInstallerOn(sim);
    ASSERT_GE(waits.size(), 3u);
    EXPECT_EQ(waits[0], std::make_pair(true, 0));
    EXPECT_EQ(waits[1], std::make_pair(true, 0));
    EXPECT_FALSE(waits[2].first);
}

// Nor is 0000h a key for the field editor or the integrity prompts (an
// extended key of scan code 0, which none of them takes): the same run with
// 0000h typed at every prompt ends as the run without.
TEST(BreakKey, A0000hKeyAtEveryPromptChangesNothing) {
    struct Outcome {
        sim::SimPc::RunResult result;
        std::array<uint8_t, 4000> screen{};
        std::map<std::string, std::string> files;
    };
    const auto run = [](bool withBreaks) {
        sim::SimPc sim;
        PrepareMachine(sim);
        const auto brk = [&] {
            if (withBreaks) sim.TypeKey(sim::Key{0, 0});
        };
        brk();
        sim.TypeText(" ");
        brk();
        sim.TypeText("agree");
        brk();
        sim.TypeText("\r");
        brk();
        TypeEsc(sim);
        brk();
        sim.TypeText("C:\\WM");
        brk();
        TypeF10(sim);
        Outcome out;
        out.result = RunInstallerOn(sim);
        out.screen = Capture(sim).cells;
        for (const std::string& name : sim.ListDir("C:\\WM")) out.files[name] = *sim.FileBytes("C:\\WM\\" + name);
        return out;
    };
    const Outcome plain = run(false), broken = run(true);
    ASSERT_TRUE(plain.result.exited);
    EXPECT_EQ(plain.result.code, 0);
    EXPECT_EQ(broken.result.exited, plain.result.exited);
    EXPECT_EQ(broken.result.code, plain.result.code);
    EXPECT_EQ(broken.screen, plain.screen);
    EXPECT_EQ(broken.files, plain.files);
    EXPECT_EQ(plain.files.size(), 19u);  // the eighteen files and the settings
}

}  // namespace
}  // namespace wm::test
