// When a key script runs out while the program waits for a key, the DOS
// program says so on standard error and ends with exit code 200, on DOSBox
// and DOSBox-X alike. DOS writes the line at the cursor, here the terms
// field's after "AG" (row 21, column 64), wrapping at the screen's edge,
// each cell keeping its attribute, as DOS's console output does. The
// simulated PC has no end of input of its own (its run ends waiting for the
// key), so every other cell is compared with it.
#include <gtest/gtest.h>

#include "dos_cases.h"

namespace wm::dostest {
namespace {

constexpr char kLine[] = "Input ended; installation stopped.";

TextPage WithTheLine(TextPage page) {
    const size_t at = size_t(21 * 80 + 64);
    for (size_t i = 0; kLine[i] != 0; ++i) page[(at + i) * 2] = uint8_t(kLine[i]);
    return page;
}

class InputEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(InputEnd, SaysSoAtTheCursorAndEndsWith200) {
    const bool dosboxX = std::string(GetParam()) == "DOSBox-X";
    SkipOrFail(dosboxX ? DosBoxXMissing() : DosBoxMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    DosRun run = Base();
    run.keys = " AG";
    const DosOutcome dos = dosboxX ? RunOnDosBoxX(run) : RunOnDosBox(run);
    const DosOutcome sim = RunOnSim(run);
    EXPECT_EQ(dos.exitCode, 200) << dos.log;
    EXPECT_EQ(sim.exitCode, -1) << "the simulated PC still waits for the key";
    EXPECT_EQ(ScreenDifferences(dos.screen, WithTheLine(sim.screen)), "") << dos.log;
    EXPECT_EQ(FileDifferences(dos, sim), "");
}

INSTANTIATE_TEST_SUITE_P(OnBoth, InputEnd, ::testing::Values("DOSBox", "DOSBox-X"), [](const auto& info) {
    return std::string(info.param) == "DOSBox" ? std::string("DOSBox") : std::string("DOSBoxX");
});

}  // namespace
}  // namespace wm::dostest
