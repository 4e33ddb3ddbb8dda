// What keeps the DOS program from ending half-way, on DOSBox and DOSBox-X,
// each run compared with the simulated PC on the same release and keys: a
// release started from a CD-ROM, a 40-column mode at start, too little
// memory, the memory the export is left, and breaks pressed throughout.
#include <regex>
#include <sstream>

#include "dos_machines.h"

namespace wm::dostest {
namespace {

const Bytes kF10("\0\x44", 2);
// Title, the terms accepted, the integrity test skipped.
const Bytes kToInstallDir = " AGREE\r\x1b";

enum class Machine { kDosBox, kDosBoxX };

std::optional<std::string> Missing(Machine m) { return m == Machine::kDosBox ? DosBoxMissing() : DosBoxXMissing(); }
DosOutcome RunOn(Machine m, const DosRun& run) { return m == Machine::kDosBox ? RunOnDosBox(run) : RunOnDosBoxX(run); }

class OnBoth : public ::testing::TestWithParam<Machine> {
protected:
    void SetUp() override { SkipOrFail(Missing(GetParam())); }
};

// The start-up space check would measure the CD-ROM (DOSBox reports it
// full); the installation goes to C:\WM all the same.
TEST_P(OnBoth, ReleaseStartedFromACdRomInstallsToC) {
    if (IsSkipped() || HasFatalFailure()) return;
    DosRun run;
    run.cdromD = true;
    run.files["D:\\WM3000A3.EXE"] = DosRelease();
    run.keys = kToInstallDir + "C:\\WM" + kF10;
    const DosOutcome dos = RunOn(GetParam(), run);
    EXPECT_EQ(dos.exitCode, 0) << dos.log;
    int installed = 0;
    for (const auto& [path, f] : dos.files) installed += path.rfind("C:\\WM\\", 0) == 0;
    EXPECT_EQ(installed, 19) << "the eighteen files and the settings";
    EXPECT_EQ(Differences(dos, RunOnSim(run)), "") << dos.log;
}

// Started in BIOS mode 1 (40 x 25), the program sets mode 3 before its first
// screen: the screens are drawn for 80 columns (the title cell by cell on
// the simulated PC, title_test), and the run ends as on a colour display.
TEST_P(OnBoth, FortyColumnModeAtStartIsSetToEightyColumns) {
    if (IsSkipped() || HasFatalFailure()) return;
    DosRun run;
    run.files["C:\\WM3000A3.EXE"] = DosRelease();
    run.before = {"C:\\HARNESS\\VIDMODE.COM 1"};
    run.keys = " \x1b";  // the title, then the terms cancelled
    const DosOutcome dos = RunOn(GetParam(), run);
    EXPECT_EQ(dos.videoMode, 3);
    EXPECT_EQ(dos.columns, 80);
    EXPECT_EQ(Differences(dos, RunOnSim(run)), "") << dos.log;
}

// LOADFIX leaves too little for the far block (about 110 KB, where the
// program takes 85 KB and the block 45 KB; the two emulators' shells leave
// different amounts, so each gets its own LOADFIX size): the line with the
// kilobytes missing, exit 200. The simulated PC is given the same shortfall.
TEST_P(OnBoth, TooLittleMemorySaysHowMuchMoreIsNeeded) {
    if (IsSkipped() || HasFatalFailure()) return;
    DosRun run;
    run.files["C:\\WM3000A3.EXE"] = DosRelease();
    // LOADFIX without a program keeps the memory; a mode set clears its line.
    run.before = {GetParam() == Machine::kDosBox ? "LOADFIX -520" : "LOADFIX -495", "C:\\HARNESS\\VIDMODE.COM 3"};
    const DosOutcome dos = RunOn(GetParam(), run);
    EXPECT_EQ(dos.exitCode, 200) << dos.log;
    std::string row0;
    for (int c = 0; c < 80; ++c) row0 += char(dos.screen[size_t(2 * c)]);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(row0, m, std::regex("Not enough memory for the installation: (\\d+) KB more needed\\. *")))
        << row0;
    const int kb = std::stoi(m[1]);
    EXPECT_GE(kb, 5);
    EXPECT_LE(kb, 40);
    run.freeParagraphs = uint16_t(2899 - 64 * kb);
    EXPECT_EQ(Differences(dos, RunOnSim(run)), "") << dos.log;
}

// An upgrade whose WM.EXE reports the largest free block (48h, BX = FFFFh)
// after giving back all but 1 KB of its own, as MEMFREE.COM does run from
// the shell just before: what the installer keeps while its children run,
// with the command interpreter it starts them through, is the difference.
TEST_P(OnBoth, TheExportHasAllButAtMost100KbOfTheMemory) {
    if (IsSkipped() || HasFatalFailure()) return;
    DosRun run;
    run.files["C:\\WM3000A3.EXE"] = DosRelease();
    run.files["C:\\WM\\WM.EXE"] = MemFreeProgram();
    run.files["C:\\WENDMOR.INS"] = "C:\r\nC:\\WM\r\n";
    run.before = {"C:\\HARNESS\\MEMFREE.COM"};
    run.keys = kToInstallDir + kF10;
    const DosOutcome dos = RunOn(GetParam(), run);
    EXPECT_EQ(dos.exitCode, 0) << dos.log;
    const Bytes report = dos.reports.count("MEMFREE.TXT") ? dos.reports.at("MEMFREE.TXT") : "";
    std::istringstream lines(report);
    unsigned alone = 0, underInstaller = 0;
    ASSERT_TRUE(lines >> alone >> underInstaller) << report;
    const unsigned keptBytes = (alone - underInstaller) * 16;
    std::cout << "largest free block: " << alone * 16 << " bytes from the shell, " << underInstaller * 16
              << " bytes under the installer's export: the installer keeps " << keptBytes << " bytes\n";
    RecordProperty("kept_bytes", int(keptBytes));
    EXPECT_LE(keptBytes, 100u * 1024);
    EXPECT_EQ(Differences(dos, RunOnSim(run)), "") << dos.log;
}

INSTANTIATE_TEST_SUITE_P(Guards, OnBoth, ::testing::Values(Machine::kDosBox, Machine::kDosBoxX),
                         [](const auto& info) { return info.param == Machine::kDosBox ? "DosBox" : "DosBoxX"; });

}  // namespace
}  // namespace wm::dostest
