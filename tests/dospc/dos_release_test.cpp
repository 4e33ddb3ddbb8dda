// The DOS release on DOS machines, each run compared with the simulated PC
// on the same release and keys: exit code, every cell of the last screen,
// the keys left in the BIOS ring, every file byte for byte (and, on the
// FAT floppy of DOSBox-X, the release date of the eighteen files).
//
// The machines must be there where CI runs (CI=true): there a missing one
// fails the tests instead of skipping them.
#include <gtest/gtest.h>

#include <sstream>

#include "dos_cases.h"

namespace wm::dostest {
namespace {

DosRun WithArchive(const Bytes& archive) {
    DosRun run = Base();
    run.files["C:\\WM3000A3.ZIP"] = archive;
    return run;
}

// The same upgrade as a stopped run left it: the settings, the program and
// the earlier backup under their set-aside names, a cut temporary file. The
// run puts them back first, so it finds its settings and the upgrade.
// Every file is committed (68h) before its rename; DOSBox and DOSBox-X
// answer it as done at once (their drives keep no cache that a real DOS
// with SMARTDRV would have to write back), so only the calls' outcome is
// seen here, not a flush.
DosRun StoppedUpgrade(const std::string& drive) {
    DosRun run = Upgrade(drive, true);
    const std::string dir = drive + ":\\WENDMOOR\\";
    for (const char* name : {"WM", "OLD-CFG"}) {
        const std::string real = dir + name + (name[0] == 'W' ? ".EXE" : ".ZIP");
        run.files[dir + name + ".$$@"] = run.files[real];
        run.files.erase(real);
    }
    run.files["C:\\WENDMOR.$$@"] = run.files["C:\\WENDMOR.INS"];
    run.files.erase("C:\\WENDMOR.INS");
    run.files[dir + "WM-USA.$$$"] = "cut short";
    return run;
}

struct Case {
    const char* name;
    DosRun (*make)();
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kDosBoxCases[] = {
    {"TitleThenTermsCancelled", [] { DosRun r = Base(); r.keys = " " + kEsc; return r; }},
    {"IntegrityTestPasses", [] {
         DosRun r = WithArchive(Archive());
         r.keys = " AGREE\r" + kF10 + kEsc;
         return r;
     }},
    {"IntegrityTestFailsAndF10InstallsAnyway", [] {
         Bytes tampered = Archive();
         tampered[100] = char(tampered[100] ^ 1);
         DosRun r = WithArchive(tampered);
         r.keys = " AGREE\r" + kF10 + kF10 + kEsc;
         return r;
     }},
    {"IntegrityTestFailsAndEscCancels", [] {
         Bytes tampered = Archive();
         tampered[100] = char(tampered[100] ^ 1);
         DosRun r = WithArchive(tampered);
         r.keys = " AGREE\r" + kF10 + kEsc;
         return r;
     }},
    {"IntegrityTestSkipped", [] { DosRun r = WithArchive(Archive()); r.keys = kToInstallDir + kEsc; return r; }},
    {"ArchiveNotFound", [] { DosRun r = Base(); r.keys = " AGREE\r" + kF10 + kEsc + kEsc; return r; }},
    {"DirectoryCannotBeCreatedThenAGoodOne", [] {
         DosRun r = Base();
         r.keys = kToInstallDir + "C:\\WM3000A3.EXE\\X" + kF10 + "C:\\WENDMOOR";
         for (int i = 0; i < 6; ++i) r.keys += kDel;
         r.keys += kF10;
         return r;
     }},
    {"NewInstallation", [] { DosRun r = Base(); r.keys = kToInstallDir + "C:\\WENDMOOR" + kF10; return r; }},
    {"UpgradeWithPkzip", [] { return Upgrade("C", true); }},
    {"UpgradeWithoutPkzip", [] { return Upgrade("C", false); }},
    {"UpgradeLeftStoppedIsPutRight", [] { return StoppedUpgrade("C"); }},
    {"ParameterRefused", [] { DosRun r = Base(); r.parameters = "X"; return r; }},
    {"ByteAppended", [] { DosRun r = Base(); r.files["C:\\WM3000A3.EXE"] += 'x'; return r; }},
    {"ByteCut", [] {
         DosRun r = Base();
         r.files["C:\\WM3000A3.EXE"].pop_back();
         return r;
     }},
    {"TooLittleDiskSpace", [] { DosRun r = Base(); r.freeClusters = 20; return r; }},
    {"MonochromeNewInstallation", [] {
         DosRun r = Base();
         r.mono = true;
         r.keys = kToInstallDir + "C:\\WENDMOOR" + kF10;
         return r;
     }},
};

// Keys of the DOSBox-X keyboard, as its key events number them, typed when
// each screen is drawn: the title (the whole screen changes), then the terms,
// the release archive and the installation directory.
std::string Typed() {
    constexpr int kEnter = 257, kEscKey = 256, kF10Key = 299, kShift = 340, kSemicolon = 59, kBackslash = 92;
    constexpr int kTitle = 100000, kScreen = 5000;  // pixels a new screen changes at least
    std::ostringstream t;
    t << kTitle << " 32\n";
    t << kScreen << " 65 71 82 69 69 " << kEnter << "\n";  // agree
    t << kScreen << " " << kEscKey << "\n";
    t << kScreen << " 65 +" << kShift << " " << kSemicolon << " " << kBackslash << " 87 69 78 68 77 79 79 82 " << kF10Key
      << "\n";  // a:\wendmoor
    return t.str();
}

const Case kDosBoxXCases[] = {
    {"NewInstallationOnAFloppy", [] {
         DosRun r = Base();
         r.floppyA = true;
         r.keys = kToInstallDir + "A:\\WENDMOOR" + kF10;
         return r;
     }},
    {"UpgradeOnAFloppy", [] { return Upgrade("A", true); }},
    {"UpgradeLeftStoppedOnAFloppyIsPutRight", [] { return StoppedUpgrade("A"); }},
    {"NewInstallationTypedOnTheKeyboard", [] {
         DosRun r = Base();
         r.floppyA = true;
         r.typed = Typed();
         return r;
     }},
};

// No run leaves a temporary or set-aside name behind, whatever it found.
::testing::AssertionResult NoLeftovers(const DosOutcome& outcome) {
    for (const auto& [path, f] : outcome.files)
        if (path.size() > 4 && path.compare(path.size() - 4, 3, ".$$") == 0)
            return ::testing::AssertionFailure() << path << " left";
    return ::testing::AssertionSuccess();
}

class OnDosBox : public ::testing::TestWithParam<Case> {};
class OnDosBoxX : public ::testing::TestWithParam<Case> {};

TEST_P(OnDosBox, MatchesTheSimulatedPc) {
    SkipOrFail(DosBoxMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    const DosRun run = GetParam().make();
    const DosOutcome dos = RunOnDosBox(run);
    const DosOutcome sim = RunOnSim(run);
    EXPECT_EQ(Differences(dos, sim), "") << dos.log;
    EXPECT_TRUE(NoLeftovers(dos));
}

TEST_P(OnDosBoxX, MatchesTheSimulatedPc) {
    SkipOrFail(DosBoxXMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    const DosRun run = GetParam().make();
    const DosOutcome dos = RunOnDosBoxX(run);
    DosRun same = run;
    if (!run.typed.empty()) same.keys = kToInstallDir + "a:\\wendmoor" + kF10;
    const DosOutcome sim = RunOnSim(same);
    EXPECT_EQ(Differences(dos, sim), "") << dos.log;
    EXPECT_TRUE(NoLeftovers(dos));
    // The floppy keeps DOS dates: all eighteen files carry the release date.
    int stamped = 0;
    for (const auto& [path, f] : dos.files)
        if (path.rfind("A:\\WENDMOOR\\", 0) == 0 && f.date == 0x2052 && f.time == 0x43C0) ++stamped;
    EXPECT_EQ(stamped, 18);
}

// After a new installation the command interpreter reads the queued WM and
// Enter and runs the installed WM.EXE, the demo's DOS program: its message
// stands on the screen below the command, the prompt comes back, and it
// ends with exit code 0. The simulated PC plays no command interpreter: it
// shows the same keys queued and the same files. Rows 20 to 23 are where
// the shell writes once the installer has left its cursor below the frame.
// DOSBox-X's shell writes its prompt in light grey (07h) where DOSBox keeps
// the cells' attribute.
void ExpectTheShellRanWm(const DosOutcome& dos, const DosRun& run, uint8_t promptAttr) {
    const DosOutcome sim = RunOnSim(run);
    EXPECT_EQ(FileDifferences(dos, sim), "");
    EXPECT_EQ(sim.ring, (std::vector<RingKey>{{'W', 0}, {'M', 0}, {'\r', 0}}));
    EXPECT_EQ(dos.exitCode, 0) << dos.log;
    const auto expectRow = [&](int row, const std::string& text, int promptEnd) {
        for (int col = 0; col < 80; ++col) {
            const char want = col < int(text.size()) ? text[size_t(col)] : ' ';
            const size_t cell = size_t(row * 80 + col) * 2;
            EXPECT_EQ(char(dos.screen[cell]), want) << "row " << row << " col " << col;
            // Bright white on black: the installer's console attribute,
            // which the shell's teletype output keeps.
            EXPECT_EQ(dos.screen[cell + 1], col < promptEnd ? promptAttr : 0x0F) << "row " << row << " col " << col;
        }
    };
    expectRow(20, "C:\\WENDMOOR>WM", 12);
    expectRow(21, kDemoMessage, 0);
    expectRow(22, "", 0);
    // The prompt is back; D (d on DOSBox-X's keyboard) then ran the record.
    std::string prompt(reinterpret_cast<const char*>(dos.screen.data()) + 23 * 160, 160);
    std::string row23;
    for (size_t i = 0; i < prompt.size(); i += 2) row23 += prompt[i];
    EXPECT_EQ(row23.substr(0, 12), "C:\\WENDMOOR>");
    EXPECT_TRUE(row23[12] == 'D' || row23[12] == 'd') << row23;
}

// A new installation into C:\WENDMOOR, the shell going on afterwards.
DosRun NewInstallationThenTheShell() {
    DosRun run = Base();
    run.keys = kToInstallDir + "C:\\WENDMOOR" + kF10;
    run.shellRunsQueuedKeys = true;
    return run;
}

TEST(OnDosBox, TheShellRunsTheQueuedStartCommand) {
    SkipOrFail(DosBoxMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    ExpectTheShellRanWm(RunOnDosBox(NewInstallationThenTheShell()), NewInstallationThenTheShell(), 0x0F);
}

TEST(OnDosBoxX, TheShellRunsTheQueuedStartCommand) {
    SkipOrFail(DosBoxXMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    ExpectTheShellRanWm(RunOnDosBoxX(NewInstallationThenTheShell()), NewInstallationThenTheShell(), 0x07);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Release, OnDosBox, ::testing::ValuesIn(kDosBoxCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Release, OnDosBoxX, ::testing::ValuesIn(kDosBoxXCases), CaseName);

}  // namespace
}  // namespace wm::dostest
