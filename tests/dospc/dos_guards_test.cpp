// What keeps the DOS program from ending half-way, on DOSBox and DOSBox-X,
// each run compared with the simulated PC on the same release and keys: a
// release started from a CD-ROM, a 40-column mode at start, too little
// memory, the memory the export is left, and breaks pressed throughout.
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "dos_machines.h"
#include "support/sim_release.h"

namespace wm::dostest {
namespace {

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
    run.startDir = "D:\\";
    run.files["D:\\WM3000A3.EXE"] = Release();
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
    run.files["C:\\WM3000A3.EXE"] = Release();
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
    run.files["C:\\WM3000A3.EXE"] = Release();
    // LOADFIX without a program keeps the memory; CLEAR.COM clears its line.
    run.before = {GetParam() == Machine::kDosBox ? "LOADFIX -520" : "LOADFIX -495", "C:\\HARNESS\\CLEAR.COM"};
    const DosOutcome dos = RunOn(GetParam(), run);
    EXPECT_EQ(dos.exitCode, 200) << dos.log;
    std::string row0;
    for (int c = 0; c < 80; ++c) row0 += char(dos.screen[size_t(2 * c)]);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(row0, m, std::regex("Not enough memory for the installation: (\\d+) KB more needed\\. *")))
        << row0;
    const int kb = std::stoi(m[1]);
    std::cout << "too little memory: " << kb << " KB more needed\n";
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
    run.files["C:\\WM3000A3.EXE"] = Release();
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

// The DOS image with eighteen entries of 200,000 bytes each: 3.6 MB to
// extract, several seconds at a low speed.
const Bytes& BigRelease() {
    static const Bytes release = [] {
        std::ifstream in(WM_DOS_IMAGE, std::ios::binary);
        const Bytes image{std::istreambuf_iterator<char>(in), {}};
        test::EntryFiles entries;
        for (size_t k = 0; k < entries.size(); ++k) {
            entries[k].resize(200000);
            for (size_t i = 0; i < entries[k].size(); ++i) entries[k][i] = char((i * 7 + k * 131 + (i >> 9)) & 0xFF);
        }
        return test::AsString(test::BuildSimRelease(entries, test::AsBytes(image)));
    }();
    return release;
}

// DOSBox-X's keyboard (its key event codes): Ctrl+Break is Ctrl with Pause,
// Ctrl+C Ctrl with C. Each screen gets both before and inside its answer,
// the title included (Ctrl+C is a key there); the extraction gets both three
// times, 1.5 s apart.
std::string TypedWithBreaks() {
    constexpr int kEnter = 257, kEscKey = 256, kF10Key = 299, kShift = 340, kCtrl = 341, kPause = 284, kC = 67,
                  kSemicolon = 59, kBackslash = 92;
    constexpr int kTitle = 100000, kScreen = 5000;
    std::ostringstream breaks;
    breaks << " +" << kCtrl << " " << kPause << " +" << kCtrl << " " << kC;
    const std::string b = breaks.str();
    std::ostringstream t;
    t << kTitle << b << "\n";
    t << kScreen << b << " 65 71 82" << b << " 69 69 " << kEnter << "\n";  // agree
    t << kScreen << b << " " << kEscKey << "\n";
    t << kScreen << b << " 67 +" << kShift << " " << kSemicolon << " " << kBackslash << b << " 87 77 " << kF10Key
      << "\n";  // c:\wm
    for (int i = 0; i < 3; ++i) t << "~1500" << b << "\n";
    return t.str();
}

// BREAK ON, breaks pressed at every prompt and during the extraction: the
// program neither ends nor lets DOS write "^C"; the installation completes
// as it does without them (screen, every file), and BREAK is ON again after,
// with no break left pending for the next program (BREAKST.COM would be
// stopped with "^C"). DOSBox 0.74 keeps no BREAK state (3300h reports OFF
// after BREAK ON) and takes no typed keys here, so this runs on DOSBox-X
// only. The ring is left out of the comparison: keys typed during the
// extraction wait there before the start command (DOSBox-X's BIOS empties
// the ring at Ctrl+Break and leaves its 0000h, which a real BIOS does not).
TEST(OnDosBoxXWithBreakOn, BreaksAtEveryPromptAndDuringTheExtractionChangeNothing) {
    SkipOrFail(DosBoxXMissing());
    if (IsSkipped() || HasFatalFailure()) return;
    DosRun run;
    run.files["C:\\WM3000A3.EXE"] = BigRelease();
    run.before = {"break on"};
    run.breakAfter = true;
    run.cycles = 3000;
    run.typed = TypedWithBreaks();
    const DosOutcome dos = RunOnDosBoxX(run);
    EXPECT_EQ(dos.exitCode, 0) << dos.log;
    ASSERT_EQ(dos.reports.count("BREAK.TXT"), 1u) << dos.log;
    EXPECT_EQ(dos.reports.at("BREAK.TXT"), "ON\r\n");
    ASSERT_GE(dos.ring.size(), 3u);
    EXPECT_EQ(std::vector<RingKey>(dos.ring.end() - 3, dos.ring.end()),
              (std::vector<RingKey>{{'W', 0}, {'M', 0}, {'\r', 0}}));
    DosRun same = run;
    same.typed.clear();
    same.keys = kToInstallDir + "c:\\wm" + kF10;
    EXPECT_EQ(Differences(dos, RunOnSim(same), false), "") << dos.log;
}

// A write-protected floppy: the directory cannot be made, its line, then
// Esc, as on the simulated PC. DOSBox-X answers a write to a read-only
// image with an error at once, where a real DOS raises a critical error
// first (which the program's INT 24h fails, so the call returns the same
// kind of error); that handler's answers are tested below. DOSBox has no
// write-protected medium to offer, so this runs on DOSBox-X.
TEST(OnDosBoxXWriteProtected, ADiskErrorIsAnErrorTheProgramHandles) {
    SkipOrFail(DosBoxXMissing());
    if (IsSkipped() || HasFatalFailure()) return;
    DosRun run;
    run.files["C:\\WM3000A3.EXE"] = Release();
    run.floppyA = true;
    run.writeProtectedA = true;
    run.keys = kToInstallDir + "A:\\WM" + kF10 + "\x1b";
    const DosOutcome dos = RunOnDosBoxX(run);
    EXPECT_EQ(dos.exitCode, 0) << dos.log;
    EXPECT_EQ(Differences(dos, RunOnSim(run)), "") << dos.log;
}

// The handlers as a DOS critical error and a break would reach them: the
// export's stand-in, run by the installer through the emulators' command
// interpreter, inherits its INT 23h and 24h (a real COMMAND.COM would set
// its own for its children).
// INT 24h answers Fail (03) where AH allows it, else Ignore (00): so on DOS
// 2 and 3.0, which set none of the bits and know no Fail, it ignores. INT
// 23h comes back (goes on). The emulators raise neither themselves.
TEST_P(OnBoth, CriticalErrorsFailWhereAllowedAndBreaksGoOn) {
    if (IsSkipped() || HasFatalFailure()) return;
    DosRun run;
    run.files["C:\\WM3000A3.EXE"] = Release();
    run.files["C:\\WM\\WM.EXE"] = HandlersProgram();
    run.files["C:\\WENDMOR.INS"] = "C:\r\nC:\\WM\r\n";
    run.keys = kToInstallDir + kF10;
    const DosOutcome dos = RunOn(GetParam(), run);
    EXPECT_EQ(dos.exitCode, 0) << dos.log;
    ASSERT_EQ(dos.reports.count("HANDLERS.TXT"), 1u) << dos.log;
    // All allowed, Fail only, Retry and Ignore, none.
    EXPECT_EQ(dos.reports.at("HANDLERS.TXT"), "03 03 00 00 RETURNED\r\n");
    EXPECT_EQ(Differences(dos, RunOnSim(run)), "") << dos.log;
}

INSTANTIATE_TEST_SUITE_P(Guards, OnBoth, ::testing::Values(Machine::kDosBox, Machine::kDosBoxX),
                         [](const auto& info) { return info.param == Machine::kDosBox ? "DosBox" : "DosBoxX"; });

}  // namespace
}  // namespace wm::dostest
