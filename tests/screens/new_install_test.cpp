// A new installation into an empty folder, screen by screen, on the
// simulated PC.
#include <algorithm>
#include <optional>

#include "screens/support.h"

namespace wm::test {
namespace {

using NewInstall = WholeRun;

constexpr uint16_t kVisibleCursor = 0x0607;
constexpr uint16_t kHiddenCursor = 0x0900;

TEST_F(NewInstall, InstallsTheFilesSavesTheSettingsAndQueuesTheStartCommand) {
    TypeNewInstall(sim, "c:\\wm\\");
    const auto result = Run();
    ASSERT_TRUE(result.exited) << (result.outOfKeys ? "out of keys" : "returned");
    EXPECT_EQ(result.code, 0);

    EXPECT_TRUE(HasReleaseFiles(sim, "C:\\WM"));
    std::vector<std::string> expected;
    for (const auto& [name, content] : ReleaseFiles()) expected.push_back(name);
    expected.push_back("WENDMOR.INS");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sim.ListDir("C:\\WM"), expected);  // no probe file left behind

    // Saved before the change of directory and again at the end.
    EXPECT_EQ(File("C:\\DISK\\WENDMOR.INS"), "C:\\DISK\r\nC:\\WM\r\n");
    EXPECT_EQ(File("C:\\WM\\WENDMOR.INS"), "C:\\DISK\r\nC:\\WM\r\n");
    EXPECT_EQ(sim.CurrentDir(), "C:\\WM");
    EXPECT_TRUE(sim.execs.empty());

    const auto ring = sim.RingKeys();
    ASSERT_EQ(ring.size(), 3u);
    const uint8_t queued[] = {'W', 'M', 13};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ring[i].ch, queued[i]);
        EXPECT_EQ(ring[i].scan, 0);
    }
}

// Keys typed while the files are written are dropped before the start
// command is queued: they would garble it ("dirWM") or, filling the ring,
// crowd it out.
TEST_F(NewInstall, KeysTypedDuringTheWorkGiveWayToTheStartCommand) {
    for (const std::string& typed : {std::string("dir"), std::string(15, 'x')}) {
        SCOPED_TRACE(typed);
        sim::SimPc machine;
        PrepareMachine(machine);
        machine.onOp = [&typed, done = false](sim::SimPc& s, sim::Op op) mutable {
            if (done || op != sim::Op::Create || s.RowText(12).find("INSTALLATION PROGRESS") == std::string::npos)
                return;
            s.PreloadRing(typed);
            done = true;
        };
        TypeNewInstall(machine, "C:\\WM");
        const auto result = RunInstallerOn(machine);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.code, 0);
        std::string ring;
        for (const sim::Key& k : machine.RingKeys()) ring += {char(k.ch), char('0' + k.scan)};
        EXPECT_EQ(ring, "W0M0\r0") << "characters with scan code 0";
    }
}

ScreenModel TermsModel() {
    ScreenModel m;
    m.Header("SOFTWARE LICENSE AGREEMENT");
    m.KeyHelp({"AGREEMENT: ESC", "-Cancel"});
    struct Line {
        int row, col;
        uint8_t attr;
        const char* text;
    };
    const Line lines[] = {
        {5, 2, kYellow, "TERMS and CONDITIONS:"},
        {5, 25, kCyan, "Tessaly will assume ABSOLUTELY NO LIABILITY"},
        {6, 25, kCyan, "for loss of data or accidental telephone charges"},
        {7, 25, kCyan, "caused by Wendmoor whether directly or indirectly."},
        {9, 25, kYellow, "USE THIS SOFTWARE AT YOUR OWN RISK ONLY!"},
        {11, 25, kCyan, "With Wendmoor, we have tried to create a package with"},
        {12, 25, kCyan, "excellent reliability and security, but there may be"},
        {13, 25, kCyan, "\"bugs\" yet undetected that could (in theory) cause"},
        {14, 25, kCyan, "DATA LOSS or ACCIDENTAL PHONE CHARGES.  WE CANNOT BE"},
        {15, 25, kCyan, "RESPONSIBLE FOR THESE PROBLEMS.  However, we will"},
        {16, 25, kCyan, "gladly work with you to resolve any real \"bugs.\""},
        {18, 25, kYellow, "TO USE THIS SOFTWARE, YOU MUST AGREE TO THESE TERMS"},
        {19, 25, kYellow, "UNCONDITIONALLY."},
        {21, 2, kCyan, "Type \"AGREE\" if you understand and accept ALL these terms: "},
        {21, 8, kYellow, "AGREE"},
    };
    for (const Line& l : lines) m.Put(l.row, l.col, l.text, l.attr);
    m.Paint(21, 62, 5, kReverse);  // the answer field while it is edited
    return m;
}

ScreenModel ReleaseArchiveModel() {
    ScreenModel m;
    m.Header("SOFTWARE INSTALLATION");
    m.FieldBox("DIRECTORY CONTAINING RELEASE \"ZIP\" FILE");
    m.Put(6, 5, "The integrity test verifies that the release file that you are about", kCyan);
    m.Put(7, 5, "to install is unmodified and in its original form.  This ensures that", kCyan);
    m.Put(8, 5, "the software is distributed exactly as the author intended.  If this", kCyan);
    m.Put(9, 5, "test fails, you may continue with the installation, but it will not", kCyan);
    m.Put(10, 5, "certified as an official release and we ask that you not distribute", kCyan);
    m.Put(11, 5, "WM3000A3.ZIP further.", kCyan);
    m.KeyHelp({"INTEGRITY TEST: F10", "-Perform test, ", "ESC", "-Skip test"});
    m.Put(17, 12, "C:\\DISK" + std::string(49, ' '), kReverse);  // the starting directory, being edited
    return m;
}

ScreenModel InstallDirModel() {
    ScreenModel m;
    m.Header("SOFTWARE INSTALLATION");
    m.KeyHelp({"INSTALLATION: F10", "-Continue, ", "ESC", "-Cancel"});
    m.FieldBox("DIRECTORY TO INSTALL WENDMOOR");
    m.Put(6, 5, "Wendmoor will be installed in the specified directory.", kCyan);
    m.Put(17, 12, std::string(56, ' '), kReverse);
    return m;
}

// Each screen before the installation as it waits for its first key, all
// from one run: where it is found, what it shows, where its cursor stands.
TEST_F(NewInstall, EachScreenBeforeTheInstallationCellByCell) {
    struct ScreenCase {
        const char* name;
        int markerRow;
        const char* marker;
        ScreenModel (*model)();
        int cursorRow, cursorCol;
    };
    const ScreenCase screens[] = {
        {"terms", 2, "SOFTWARE LICENSE AGREEMENT", TermsModel, 21, 62},
        {"release archive", 15, "DIRECTORY CONTAINING RELEASE", ReleaseArchiveModel, 17, 12},
        {"installation directory", 15, "DIRECTORY TO INSTALL WENDMOOR", InstallDirModel, 17, 12},
    };
    TypeNewInstall(sim, "C:\\WM");
    Run();
    for (const ScreenCase& c : screens) {
        SCOPED_TRACE(c.name);
        const Shot& shot = shots.First(c.markerRow, c.marker);
        EXPECT_TRUE(SameScreen(shot, c.model()));
        EXPECT_EQ(shot.cursorRow, c.cursorRow);
        EXPECT_EQ(shot.cursorCol, c.cursorCol);
        EXPECT_EQ(shot.cursorShape, kVisibleCursor);
    }
}

TEST_F(NewInstall, ProgressScreenBeforeTheFirstFileAndTheBarAfterTheLast) {
    TypeNewInstall(sim, "C:\\WM");
    std::optional<Shot> before;
    sim.onOp = [&](sim::SimPc& s, sim::Op op) {
        if (op == sim::Op::Create && !before && s.RowText(12).find("INSTALLATION PROGRESS") != std::string::npos)
            before = Capture(s);
    };
    Run();
    ASSERT_TRUE(before.has_value());

    ScreenModel m;
    m.Header("SOFTWARE INSTALLATION");
    m.KeyHelp({"INSTALLATION: ", "Please wait!"});
    m.Put(5, 5, "The software is being installed.", kCyan);
    m.ProgressBox("INSTALLATION PROGRESS");
    EXPECT_TRUE(SameScreen(*before, m));
    EXPECT_EQ(before->cursorShape, kHiddenCursor);
    EXPECT_EQ(before->cursorRow, 1);  // the empty line moved it off the top-left
    EXPECT_EQ(before->cursorCol, 0);

    // The end: the bar full, rows 18 to 21 gone, the frame closed on row 19,
    // rows 20 to 24 blank, the cursor hidden on row 22.
    m.Paint(15, 12, 57, kReverse);
    m.DeleteRows(18, 4, kWhite);
    const Shot end = Capture(sim);
    EXPECT_TRUE(SameScreen(end, m));
    EXPECT_TRUE(CellsAre(end, 19, 0, char(192) + std::string(78, char(196)) + char(217), kCyan));
    EXPECT_EQ(end.cursorRow, 22);
    EXPECT_EQ(end.cursorCol, 0);
    EXPECT_EQ(end.cursorShape, kHiddenCursor);
}

}  // namespace
}  // namespace wm::test
