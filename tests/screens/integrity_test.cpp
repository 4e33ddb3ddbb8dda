// The release-archive screen, the integrity test and its warning, in whole
// runs on the simulated PC.
#include <optional>

#include "screens/support.h"

namespace wm::test {
namespace {

const std::string kBody(20000, 'z');  // two blocks of the sum: the bar is painted twice

std::string Tampered() { return TamperedArchive(kBody); }

class Integrity : public WholeRun {
protected:
    // Title, terms, then F10 on the starting directory C:\DISK.
    void TypeUpToTest() {
        sim.TypeText(" ");
        sim.TypeText("agree\r");
        TypeF10(sim);
    }
    // The installation directory, to finish the run.
    void TypeInstallDir() {
        sim.TypeText("C:\\WM");
        TypeF10(sim);
    }
    void ExpectInstalled(const sim::SimPc::RunResult& result) {
        ASSERT_TRUE(result.exited) << (result.outOfKeys ? "out of keys" : "returned");
        EXPECT_EQ(result.code, 0);
        EXPECT_TRUE(HasReleaseFiles(sim, "C:\\WM"));
    }
    // Shots of the test screen when the archive is opened and closed.
    void WatchTheTest() {
        sim.onOp = [this](sim::SimPc& s, sim::Op op) {
            if (s.RowText(12).find("INTEGRITY TEST") == std::string::npos) return;
            if (op == sim::Op::Open && !atOpen) atOpen = Capture(s);
            if (op == sim::Op::Close) atClose = Capture(s);
        };
    }
    std::optional<Shot> atOpen, atClose;
};

TEST_F(Integrity, PassingTestShowsItsScreenFillsTheBarAndGoesOnWithoutAMessage) {
    sim.PutFile("C:\\DISK\\WM3000A3.ZIP", StampedArchive(kBody));
    WatchTheTest();
    TypeUpToTest();
    TypeInstallDir();
    ExpectInstalled(Run());
    EXPECT_FALSE(shots.Any(5, "WARNING!"));

    ScreenModel m;
    m.Header("SOFTWARE INSTALLATION");
    m.Put(5, 5, "The release is now being tested for modifications.  Wendmoor should", kCyan);
    m.Put(6, 5, "always be distributed in its original form.  This test was designed", kCyan);
    m.Put(7, 5, "to discourage modifications or additions to WM3000A3.ZIP.", kCyan);
    m.ProgressBox("INTEGRITY TEST");
    m.KeyHelp({"INTEGRITY TEST: ", "Please wait!"});
    ASSERT_TRUE(atOpen && atClose);
    EXPECT_TRUE(SameScreen(*atOpen, m));
    m.Paint(15, 12, 57, kReverse);
    EXPECT_TRUE(SameScreen(*atClose, m));
    // The next wait for a key is the installation-directory screen's.
    const size_t archive = shots.IndexOf(15, "DIRECTORY CONTAINING RELEASE");
    ASSERT_LT(archive + 1, shots.shots().size());
    EXPECT_NE(shots.shots()[archive + 1].Row(15).find("DIRECTORY TO INSTALL WENDMOOR"), std::string::npos);
}

TEST_F(Integrity, FailingTestWarnsAndF10GoesOn) {
    sim.PutFile("C:\\DISK\\WM3000A3.ZIP", Tampered());
    TypeUpToTest();
    sim.TypeText("\r y");  // not an answer
    TypeF10(sim);
    TypeInstallDir();
    ExpectInstalled(Run());

    const Shot& warning = shots.First(5, "WARNING!");
    ScreenModel m;
    m.Header("SOFTWARE INSTALLATION");
    m.Put(5, 5, "WARNING!", kYellow);
    m.Put(7, 5, "The release has FAILED the integrity test.  This means that it has", kCyan);
    m.Put(7, 21, "FAILED", kYellow);
    m.Put(8, 5, "been modified by someone and is not the original release that left", kCyan);
    m.Put(9, 5, "the author's system.  This could indicate any number of things,", kCyan);
    m.Put(10, 5, "including the possibility that a VIRUS has been introduced to this", kCyan);
    m.Put(10, 38, "VIRUS", kYellow);
    m.Put(11, 5, "copy.", kCyan);
    const std::string question = "Do you wish to continue with the installation anyway?";
    m.Frame(16, 10, 1, int(question.size()) + 2);
    m.Put(17, 12, question, kYellow);
    m.KeyHelp({"RELEASE FILE CORRUPT: F10", "-Install anyway, ", "ESC", "-Cancel"});
    EXPECT_TRUE(SameScreen(warning, m));
    EXPECT_EQ(warning.cursorShape, 0x0900);
}

TEST_F(Integrity, KeysTypedDuringTheTestDoNotAnswerTheWarning) {
    sim.PutFile("C:\\DISK\\WM3000A3.ZIP", Tampered());
    bool typed = false;
    sim.onOp = [&](sim::SimPc& s, sim::Op op) {
        if (op == sim::Op::Read && !typed && s.RowText(12).find("INTEGRITY TEST") != std::string::npos) {
            s.PreloadRing("\x1b");  // would cancel the installation
            typed = true;
        }
    };
    TypeUpToTest();
    TypeF10(sim);
    TypeInstallDir();
    ExpectInstalled(Run());
    EXPECT_TRUE(typed);
}

TEST_F(Integrity, EscSkipsTheTest) {
    sim.PutFile("C:\\DISK\\WM3000A3.ZIP", Tampered());
    WatchTheTest();
    TypeUpToInstallDir(sim);
    TypeInstallDir();
    ExpectInstalled(Run());
    EXPECT_FALSE(atOpen.has_value());  // no test screen
    EXPECT_FALSE(shots.Any(5, "WARNING!"));
}

TEST_F(Integrity, ArchiveNotFoundThenFoundInTheCorrectedDirectory) {
    sim.PutFile("C:\\REL\\WM3000A3.ZIP", StampedArchive(kBody));
    WatchTheTest();
    TypeUpToTest();             // C:\DISK holds no archive
    sim.TypeText("c:\\rel\\");  // overwrites the seven characters of C:\DISK
    TypeF10(sim);
    TypeInstallDir();
    ExpectInstalled(Run());

    const Shot& again = shots.First(21, "not found!");
    EXPECT_TRUE(CellsAre(again, 21, 5, "ERROR: \"C:\\DISK\\WM3000A3.ZIP\" not found!" + std::string(32, ' '), kYellow));
    EXPECT_TRUE(CellsAre(again, 17, 12, "C:\\DISK" + std::string(49, ' '), kReverse));
    EXPECT_TRUE(atClose.has_value());
    EXPECT_FALSE(shots.Any(5, "WARNING!"));
    EXPECT_EQ(File("C:\\WM\\WENDMOR.INS"), "C:\\REL\r\nC:\\WM\r\n");
}

// What a typed directory becomes, and where F10 then looks for the archive.
struct DirCase {
    const char* typed;
    const char* shown;      // the field after the edit ended by Enter
    const char* searched;   // the field after the next edit, ended by F10
    const char* errorLine;  // row 21 from column 5, 72 columns
};

const DirCase kDirCases[] = {
    {"c:\\release\\", "C:\\RELEASE", "C:\\RELEASE", "ERROR: \"C:\\RELEASE\\WM3000A3.ZIP\" not found!"},
    {"C:\\", "C:", "C:", "ERROR: \"C:\\WM3000A3.ZIP\" not found!"},
    {"", "", "", "ERROR: \"\\WM3000A3.ZIP\" not found!"},
    {"C:\\REL__  ", "C:\\REL", "C:\\REL", "ERROR: \"C:\\REL\\WM3000A3.ZIP\" not found!"},
    // One backslash goes with each edit.
    {"C:\\REL\\\\", "C:\\REL\\", "C:\\REL", "ERROR: \"C:\\REL\\WM3000A3.ZIP\" not found!"},
    {"  c:\\x", "  C:\\X", "  C:\\X", "ERROR: \"  C:\\X\\WM3000A3.ZIP\" not found!"},
    // 58 characters typed: the field keeps 56, the message is cut to 72.
    {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\G",
     "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF",
     "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF",
     "ERROR: \"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\WM3000A"},
};

class ArchiveDirectory : public WholeRun, public ::testing::WithParamInterface<DirCase> {};

TEST_P(ArchiveDirectory, IsNormalisedAndSearched) {
    const DirCase& c = GetParam();
    sim.PutFile("C:\\DISK\\WENDMOR.INS", "\r\n");  // an empty starting directory
    sim.TypeText(" ");
    sim.TypeText("agree\r");
    sim.TypeText(std::string(c.typed) + "\r");  // Enter only normalises
    TypeF10(sim);
    TypeEsc(sim);  // skip the test after all
    TypeEsc(sim);  // and cancel on the next screen
    const auto result = Run();
    ASSERT_TRUE(result.exited);

    const auto padded = [](const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); };
    const size_t first = shots.IndexOf(15, "DIRECTORY CONTAINING RELEASE");
    ASSERT_LT(first + 2, shots.shots().size());
    const Shot* archive = &shots.shots()[first];
    // After Enter: the field shows the normalised text, no error line.
    EXPECT_TRUE(CellsAre(archive[1], 17, 12, padded(c.shown, 56), kReverse));
    EXPECT_TRUE(CellsAre(archive[1], 21, 5, std::string(72, ' '), kCyan));
    // After F10: the search failed on that path.
    EXPECT_TRUE(CellsAre(archive[2], 17, 12, padded(c.searched, 56), kReverse));
    EXPECT_TRUE(CellsAre(archive[2], 21, 5, padded(c.errorLine, 72), kYellow));
    EXPECT_TRUE(CellsAre(archive[2], 21, 77, " ", kCyan));  // nothing past 72 columns
}

INSTANTIATE_TEST_SUITE_P(Typed, ArchiveDirectory, ::testing::ValuesIn(kDirCases));

}  // namespace
}  // namespace wm::test
