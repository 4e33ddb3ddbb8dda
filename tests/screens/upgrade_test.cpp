// An upgrade over an existing installation, and the node-list note, on the
// simulated PC.
#include <optional>

#include "install/state.h"
#include "payload/program_file.h"
#include "screens/support.h"

namespace wm::test {
namespace {

using Upgrade = WholeRun;

constexpr const char* kExportTail = "/c WM EXPORT WENDMOR.AUT >NUL";
constexpr const char* kBackupTail = "/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL";

// An installation of an earlier release in C:\WM.
void PutOldInstallation(sim::SimPc& sim) {
    sim.MakeDirs("C:\\WM\\DATA");
    for (const char* name : {"WM.EXE", "WMMAILER.EXE", "WMMAILER.OVR", "WMEDIT.OVR", "WMUTIL.EXE",
                             "WM00A.100", "WM01X.1A", "WM02.1", "WM04ABC.123", "WM05.1"})
        sim.PutFile(std::string("C:\\WM\\") + name, "old");
    sim.PutFile("C:\\WM\\WMEDIT.EXE", "kept", kAttrReadOnly);
    sim.PutFile("C:\\WM\\WM03OLD.1X", "old", kAttrReadOnly | kAttrArchive);
    // Not matched by any of the patterns.
    sim.PutFile("C:\\WM\\WM06.1", "other");
    sim.PutFile("C:\\WM\\WM01.200", "other");
    sim.PutFile("C:\\WM\\DATA\\AREA.WMX", "old");
    sim.PutFile("C:\\WM\\DATA\\MAIL.WM", "old", kAttrReadOnly);
    sim.PutFile("C:\\WM\\DATA\\KEEP.TXT", "other");
    // Configuration, an earlier backup, the old node-list file, obsolete files.
    sim.PutFile("C:\\WM\\WENDMOR.AUT", "config");
    sim.PutFile("C:\\WM\\OLD-CFG.ZIP", "an earlier backup");
    sim.PutFile("C:\\WM\\NODELIST.AUT", "node list");
    for (const char* name : {"WM3000A3.EXE", "DATABASE.DAT", "ORDER-WM.EUR"})
        sim.PutFile(std::string("C:\\WM\\") + name, "obsolete");
}

TEST_F(Upgrade, ExportsBacksUpClearsTheOldReleaseAndTellsHowToStart) {
    PutOldInstallation(sim);
    std::optional<Shot> duringExport;
    bool oldBackupGoneBeforeZip = false;
    std::string oldBackupAside;
    bool oldFilesThereDuringBackup = false;
    std::optional<std::string> earlierExportAside;
    sim.onExec = [&](sim::SimPc& s, const sim::ExecCall& call) -> int16_t {
        if (call.tail == kExportTail) {
            duringExport = Capture(s);
            earlierExportAside = s.FileBytes("C:\\WM\\WENDMOR.$$A");
            if (!s.Exists("C:\\WM\\WENDMOR.AUT")) s.PutFile("C:\\WM\\WENDMOR.AUT", "exported");
        }
        if (call.tail == kBackupTail) {
            oldBackupGoneBeforeZip = !s.Exists("C:\\WM\\OLD-CFG.ZIP");
            oldBackupAside = s.FileBytes("C:\\WM\\OLD-CFG.$$@").value_or("<missing>");
            oldFilesThereDuringBackup = s.Exists("C:\\WM\\WMMAILER.EXE") && s.Exists("C:\\WM\\WM03OLD.1X");
            s.PutFile("C:\\WM\\OLD-CFG.ZIP", "this run's backup");
        }
        return 0;
    };
    TypeNewInstall(sim, "C:\\WM");
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);

    ASSERT_EQ(sim.execs.size(), 2u);
    EXPECT_EQ(sim.execs[0].program, "C:\\COMMAND.COM");
    EXPECT_EQ(sim.execs[0].tail, kExportTail);
    EXPECT_EQ(sim.execs[0].currentDir, "C:\\WM");
    EXPECT_EQ(sim.execs[1].program, "C:\\COMMAND.COM");
    EXPECT_EQ(sim.execs[1].tail, kBackupTail);
    EXPECT_EQ(sim.execs[1].currentDir, "C:\\WM");
    EXPECT_TRUE(oldBackupGoneBeforeZip);
    EXPECT_EQ(oldBackupAside, "an earlier backup") << "set aside while the archiver runs";
    EXPECT_FALSE(sim.Exists("C:\\WM\\OLD-CFG.$$@")) << "and dropped once the new one exists";
    EXPECT_TRUE(oldFilesThereDuringBackup);
    EXPECT_EQ(File("C:\\WM\\OLD-CFG.ZIP"), "this run's backup");

    EXPECT_TRUE(HasReleaseFiles(sim, "C:\\WM"));
    for (const char* gone : {"WMMAILER.EXE", "WMMAILER.OVR", "WMEDIT.OVR", "WM00A.100", "WM01X.1A", "WM02.1",
                             "WM03OLD.1X", "WM04ABC.123", "WM05.1", "DATA\\AREA.WMX", "DATA\\MAIL.WM",
                             "NODELIST.AUT", "WM3000A3.EXE", "DATABASE.DAT", "ORDER-WM.EUR"})
        EXPECT_FALSE(sim.Exists(std::string("C:\\WM\\") + gone)) << gone;
    EXPECT_EQ(File("C:\\WM\\WMEDIT.EXE"), "kept");  // read-only: the plain delete fails
    for (const char* kept : {"WM06.1", "WM01.200", "DATA\\KEEP.TXT"})
        EXPECT_EQ(File(std::string("C:\\WM\\") + kept), "other") << kept;
    EXPECT_EQ(File("C:\\WM\\WMNL.AUT"), "node list");
    // Set aside while the product exports, so that only this run's export counts.
    EXPECT_EQ(earlierExportAside, "config");
    EXPECT_EQ(File("C:\\WM\\WENDMOR.AUT"), "exported");
    EXPECT_FALSE(sim.Exists("C:\\WM\\WENDMOR.$$A"));
    EXPECT_EQ(File("C:\\DISK\\WENDMOR.INS"), "C:\\DISK\r\nC:\\WM\r\n");
    EXPECT_EQ(File("C:\\WM\\WENDMOR.INS"), "C:\\DISK\r\nC:\\WM\r\n");
    EXPECT_TRUE(sim.RingKeys().empty());

    // While the interpreter runs: the header and the export line only.
    ASSERT_TRUE(duringExport.has_value());
    ScreenModel m;
    m.Header("SOFTWARE INSTALLATION");
    m.KeyHelp({"INSTALLATION: ", "Please wait!"});
    m.Put(5, 5, "Your current configuration is being exported.", kCyan);
    EXPECT_TRUE(SameScreen(*duringExport, m));

    // The end: the note on row 1, the message on row 21, WM in yellow.
    m.Put(5, 5, "The software is being upgraded to version 3000.", kCyan);
    m.ProgressBox("INSTALLATION PROGRESS");
    m.Paint(15, 12, 57, kReverse);
    m.Put(1, 0, "--- NOTE: NODELIST.AUT renamed to WMNL.AUT", kWhite);
    m.DeleteRows(18, 4, kWhite);
    m.Put(21, 0, "Upgrade to 3000 is complete.  Type \"", kWhite);
    m.Put(21, 36, "WM", kYellow);
    m.Put(21, 38, "\" to run Wendmoor.", kWhite);
    const Shot end = Capture(sim);
    EXPECT_TRUE(SameScreen(end, m));
    EXPECT_EQ(end.cursorRow, 22);
    EXPECT_EQ(end.cursorCol, 0);
    EXPECT_EQ(end.cursorShape, 0x0607);
}

TEST_F(Upgrade, WithoutComspecTheCommandsStillRunInOrderAndTheFinalScreenSaysNothingWasExported) {
    sim.SetEnv("COMSPEC", std::nullopt);
    sim.PutFile("C:\\WM\\WM.EXE", "old");
    TypeNewInstall(sim, "C:\\WM");
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    ASSERT_EQ(sim.execs.size(), 2u);
    EXPECT_EQ(sim.execs[0].program, "");
    EXPECT_EQ(sim.execs[0].tail, kExportTail);
    EXPECT_EQ(sim.execs[1].tail, kBackupTail);
    EXPECT_TRUE(HasReleaseFiles(sim, "C:\\WM"));  // no DATA directory: no error either
    EXPECT_TRUE(CellsAre(Capture(sim), 1, 0, "--- NOTE: the configuration was not exported", kWhite));
}

// The product exports and the archiver makes its archive, as on an upgrade
// where nothing fails.
void MakeBackups(sim::SimPc& sim, bool archiver = true) {
    sim.onExec = [archiver](sim::SimPc& s, const sim::ExecCall& call) -> int16_t {
        if (call.tail == kExportTail) s.PutFile("C:\\WM\\WENDMOR.AUT", "exported");
        if (call.tail == kBackupTail && archiver) s.PutFile("C:\\WM\\OLD-CFG.ZIP", "this run's backup");
        return 0;
    };
}

// The first rename once the last entry has its name: the node list's.
void FailTheRenameAfterTheExtraction(sim::SimPc& sim) {
    sim.onOp = [](sim::SimPc& s, sim::Op op) {
        if (op == sim::Op::Rename && s.Exists(std::string("C:\\WM\\") + EntryNames[kEntryCount - 1]))
            s.FailOnce(op, s.Calls(op), kErrAccessDenied);
    };
}

struct NodeListCase {
    const char* name;
    bool upgrade;
    bool wmnlPresent;
    bool renameFails;
    const char* note;  // on row 1, or "" for none
    const char* nodelistAfter;
    const char* wmnlAfter;
};

class NodeList : public WholeRun, public ::testing::WithParamInterface<NodeListCase> {};

TEST_P(NodeList, NoteSaysWhatHappened) {
    const NodeListCase& c = GetParam();
    if (c.upgrade) sim.PutFile("C:\\WM\\WM.EXE", "old");
    sim.PutFile("C:\\WM\\NODELIST.AUT", "node list");
    if (c.wmnlPresent) sim.PutFile("C:\\WM\\WMNL.AUT", "new list");
    if (c.renameFails) FailTheRenameAfterTheExtraction(sim);
    MakeBackups(sim);
    TypeNewInstall(sim, "C:\\WM");
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);

    const Shot end = Capture(sim);
    // Columns 68 to 79 hold "3000/Install".
    EXPECT_TRUE(CellsAre(end, 1, 0, c.note + std::string(68 - std::string(c.note).size(), ' '), kWhite));
    EXPECT_EQ(File("C:\\WM\\NODELIST.AUT"), c.nodelistAfter);
    EXPECT_EQ(File("C:\\WM\\WMNL.AUT"), c.wmnlAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodeList,
    ::testing::Values(
        NodeListCase{"RenamedOnUpgrade", true, false, false, "--- NOTE: NODELIST.AUT renamed to WMNL.AUT",
                     "<missing>", "node list"},
        NodeListCase{"RenamedOnNewInstall", false, false, false, "--- NOTE: NODELIST.AUT renamed to WMNL.AUT",
                     "<missing>", "node list"},
        NodeListCase{"BothPresent", true, true, false, "--- NOTE: NODELIST.AUT should be deleted", "node list",
                     "new list"},
        NodeListCase{"RenameFails", true, false, true,
                     "--- NOTE: NODELIST.AUT could not be renamed to WMNL.AUT", "node list", "<missing>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Upgrade, NoNodeListNoNote) {
    sim.PutFile("C:\\WM\\WM.EXE", "old");
    MakeBackups(sim);
    TypeNewInstall(sim, "C:\\WM");
    ASSERT_TRUE(Run().exited);
    EXPECT_TRUE(CellsAre(Capture(sim), 1, 0, std::string(68, ' '), kWhite));
}

constexpr const char* kNoBackupNote = "--- NOTE: no new backup of the configuration in OLD-CFG.ZIP";

struct BackupCase {
    const char* name;
    const char* archiveBefore;  // OLD-CFG.ZIP, or nullptr
    const char* asideBefore;    // OLD-CFG.$$@ left by a run that was stopped, or nullptr
    bool archiverWorks;
    sim::Op failing;  // its first call fails; ReadKey for none
    const char* archiveAfter;
};

class Backup : public WholeRun, public ::testing::WithParamInterface<BackupCase> {};

// Without a new archive the earlier one is back under its name, nothing is
// left aside, the installation completes and the final screen says so.
TEST_P(Backup, TheEarlierArchiveStaysUntilANewOneExists) {
    const BackupCase& c = GetParam();
    sim.PutFile("C:\\WM\\WM.EXE", "old");
    sim.PutFile("C:\\WM\\NODELIST.AUT", "node list");
    if (c.archiveBefore) sim.PutFile("C:\\WM\\OLD-CFG.ZIP", c.archiveBefore);
    if (c.asideBefore) sim.PutFile("C:\\WM\\OLD-CFG.$$@", c.asideBefore);
    MakeBackups(sim, c.archiverWorks);
    if (c.failing == sim::Op::Exec) sim.FailOnce(c.failing, 2, kErrFileNotFound);  // the archiver's start
    if (c.failing == sim::Op::Rename) {
        // The first rename after the export: the one that sets the archive aside.
        sim.onOp = [armed = true](sim::SimPc& s, sim::Op op) mutable {
            if (op != sim::Op::Rename || s.execs.size() != 1 || !armed) return;
            s.FailOnce(op, s.Calls(op), kErrAccessDenied);
            armed = false;
        };
    }
    TypeNewInstall(sim, "C:\\WM");
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);

    EXPECT_EQ(File("C:\\WM\\OLD-CFG.ZIP"), c.archiveAfter);
    EXPECT_FALSE(sim.Exists("C:\\WM\\OLD-CFG.$$@"));
    EXPECT_TRUE(HasReleaseFiles(sim, "C:\\WM"));
    const Shot end = Capture(sim);
    const std::string noteRow2 = c.archiverWorks && c.failing == sim::Op::ReadKey ? "" : kNoBackupNote;
    EXPECT_TRUE(CellsAre(end, 1, 0, "--- NOTE: NODELIST.AUT renamed to WMNL.AUT", kWhite));
    if (noteRow2.empty()) {
        EXPECT_EQ(end.Char(2, 0), 0xDA) << "the frame's corner stays";
    } else {
        EXPECT_TRUE(CellsAre(end, 2, 0, noteRow2, kWhite));
    }
    EXPECT_TRUE(CellsAre(end, 21, 0, "Upgrade to 3000 is complete.  Type \"", kWhite));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Backup,
    ::testing::Values(
        BackupCase{"ANewArchive", "an earlier backup", nullptr, true, sim::Op::ReadKey, "this run's backup"},
        BackupCase{"NoArchiver", "an earlier backup", nullptr, false, sim::Op::ReadKey, "an earlier backup"},
        BackupCase{"TheArchiverCannotStart", "an earlier backup", nullptr, true, sim::Op::Exec,
                   "an earlier backup"},
        BackupCase{"TheArchiveCannotBeSetAside", "an earlier backup", nullptr, true, sim::Op::Rename,
                   "an earlier backup"},
        BackupCase{"NoArchiveAndNoArchiver", nullptr, nullptr, false, sim::Op::ReadKey, "<missing>"},
        BackupCase{"OneLeftAsideByAStoppedRunComesBack", nullptr, "an earlier backup", false, sim::Op::ReadKey,
                   "an earlier backup"}),
    [](const auto& info) { return std::string(info.param.name); });

// No new archive, and DOS refuses to give the earlier one its name back:
// the note says where it is, and the exit code is not 0 although the
// installation is complete. The next run puts it back (leftovers_test).
TEST_F(Upgrade, AnEarlierBackupThatCannotComeBackIsNamed) {
    sim.PutFile("C:\\WM\\WM.EXE", "old");
    sim.PutFile("C:\\WM\\OLD-CFG.ZIP", "an earlier backup");
    sim.onExec = [](sim::SimPc& s, const sim::ExecCall& call) -> int16_t {
        if (call.tail == kExportTail) s.PutFile("C:\\WM\\WENDMOR.AUT", "config");
        return 0;  // and the archiver makes nothing
    };
    sim.onOp = [armed = true](sim::SimPc& s, sim::Op op) mutable {
        if (op != sim::Op::Rename || s.execs.size() != 2 || !armed) return;  // the first after the archiver
        s.FailOnce(op, s.Calls(op), kErrAccessDenied);
        armed = false;
    };
    TypeNewInstall(sim, "C:\\WM");
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, kExitBackupAside);
    EXPECT_EQ(result.code, 1);
    EXPECT_FALSE(sim.Exists("C:\\WM\\OLD-CFG.ZIP"));
    EXPECT_EQ(File("C:\\WM\\OLD-CFG.$$@"), "an earlier backup");
    EXPECT_TRUE(HasReleaseFiles(sim, "C:\\WM"));
    const Shot end = Capture(sim);
    EXPECT_TRUE(CellsAre(end, 1, 0, "--- NOTE: no new backup; the earlier one is in OLD-CFG.$$@", kWhite));
    EXPECT_TRUE(CellsAre(end, 21, 0, "Upgrade to 3000 is complete.  Type \"", kWhite));
}

// ---- The export -------------------------------------------------------------

constexpr const char* kNotExportedNote = "--- NOTE: the configuration was not exported";
const char* const kCom = "C:\\COMMAND.COM";

struct ExportCase {
    const char* name;
    const char* before;       // WENDMOR.AUT, or nullptr
    const char* asideBefore;  // WENDMOR.$$A left by a run that was stopped, or nullptr
    const char* comspec;      // nullptr: unset; the children run only from C:\COMMAND.COM
    const char* exported;     // what the product writes, or nullptr for nothing
    bool fillsTheDisk;        // the export takes the last free byte: it may be cut short
    int failingRename;        // that rename of the export step fails (the first puts back a leftover); 0 for none
    bool nodeList;            // NODELIST.AUT there, to be renamed
    const char* after;        // WENDMOR.AUT at the end, and while the archiver ran
    std::vector<const char*> notes;  // from row 1
};

class Export : public WholeRun, public ::testing::WithParamInterface<ExportCase> {};

// Only a whole export of this run counts; otherwise the earlier file is
// back under its name before the archiver runs, nothing is left aside, and
// the final screen says so beside the other notes, in the order of the steps.
TEST_P(Export, AFailedExportKeepsTheEarlierFileAndIsSaid) {
    const ExportCase& c = GetParam();
    sim.PutFile("C:\\WM\\WM.EXE", "old");
    // Frees room enough for the release once it is deleted, also after a full disk.
    sim.PutFile("C:\\WM\\WMMAILER.EXE", std::string(sim.FileBytes(kReleasePath)->size() + 65536, 'm'));
    if (c.before) sim.PutFile("C:\\WM\\WENDMOR.AUT", c.before);
    if (c.asideBefore) sim.PutFile("C:\\WM\\WENDMOR.$$A", c.asideBefore);
    if (c.nodeList) sim.PutFile("C:\\WM\\NODELIST.AUT", "node list");
    sim.SetEnv("COMSPEC", c.comspec ? std::optional<std::string>(c.comspec) : std::nullopt);
    std::string atBackup = "<no backup>";
    sim.onExec = [&](sim::SimPc& s, const sim::ExecCall& call) -> int16_t {
        if (call.program != "C:\\COMMAND.COM") return -kErrFileNotFound;
        if (call.tail == kExportTail && c.exported) {
            s.PutFile("C:\\WM\\WENDMOR.AUT", c.exported);
            if (c.fillsTheDisk) s.SetFreeBytes('C', 0);
        }
        if (call.tail == kBackupTail) {
            atBackup = s.FileBytes("C:\\WM\\WENDMOR.AUT").value_or("<missing>");
            s.PutFile("C:\\WM\\OLD-CFG.ZIP", "this run's backup");
        }
        return 0;
    };
    if (c.failingRename != 0) {
        // Counted while the export line stands, before the export.
        sim.onOp = [&c, renames = 0](sim::SimPc& s, sim::Op op) mutable {
            if (op != sim::Op::Rename || !s.execs.empty() || s.RowText(5).find("being exported") == std::string::npos)
                return;
            if (++renames == c.failingRename) s.FailOnce(op, s.Calls(op), kErrAccessDenied);
        };
    }
    TypeNewInstall(sim, "C:\\WM");
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);

    EXPECT_EQ(File("C:\\WM\\WENDMOR.AUT"), c.after);
    // A leftover that cannot come back stays aside for the next run, never dropped.
    const bool staysAside = c.failingRename == 1 && c.asideBefore && !c.before;
    EXPECT_EQ(sim.FileBytes("C:\\WM\\WENDMOR.$$A"),
              staysAside ? std::optional<std::string>(c.asideBefore) : std::nullopt);
    if (c.comspec == kCom) {
        EXPECT_EQ(atBackup, c.after);
    }
    const bool judged = c.failingRename != 2 || !c.before;
    EXPECT_EQ(sim.execs.size(), judged ? 2u : 1u) << "an export that cannot be judged is not run";
    EXPECT_TRUE(HasReleaseFiles(sim, "C:\\WM"));

    ScreenModel m;
    m.Header("SOFTWARE INSTALLATION");
    m.KeyHelp({"INSTALLATION: ", "Please wait!"});
    m.Put(5, 5, "The software is being upgraded to version 3000.", kCyan);
    m.ProgressBox("INSTALLATION PROGRESS");
    m.Paint(15, 12, 57, kReverse);
    for (size_t i = 0; i < c.notes.size(); ++i) m.Put(int(1 + i), 0, c.notes[i], kWhite);
    m.DeleteRows(18, 4, kWhite);
    m.Put(21, 0, "Upgrade to 3000 is complete.  Type \"", kWhite);
    m.Put(21, 36, "WM", kYellow);
    m.Put(21, 38, "\" to run Wendmoor.", kWhite);
    EXPECT_TRUE(SameScreen(Capture(sim), m));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Export,
    ::testing::Values(
        ExportCase{"Written", "earlier", nullptr, kCom, "exported", false, 0, false, "exported", {}},
        ExportCase{"NothingWritten", "earlier", nullptr, kCom, nullptr, false, 0, false, "earlier", {kNotExportedNote}},
        ExportCase{"Empty", "earlier", nullptr, kCom, "", false, 0, false, "earlier", {kNotExportedNote}},
        ExportCase{"CutShortByAFullDisk", "earlier", nullptr, kCom, "expor", true, 0, false, "earlier",
                   {kNotExportedNote}},
        ExportCase{"NoEarlierFileAndAnEmptyOne", nullptr, nullptr, kCom, "", false, 0, false, "", {kNotExportedNote}},
        ExportCase{"NoEarlierFileAndNone", nullptr, nullptr, kCom, nullptr, false, 0, false, "<missing>",
                   {kNotExportedNote}},
        // The archiver cannot run either: both notes, the export's first,
        // after the node list's.
        ExportCase{"ComspecUnset", "earlier", nullptr, nullptr, "exported", false, 0, true, "earlier",
                   {"--- NOTE: NODELIST.AUT renamed to WMNL.AUT", kNotExportedNote, kNoBackupNote}},
        ExportCase{"ComspecWrong", "earlier", nullptr, "C:\\NONE.COM", "exported", false, 0, false, "earlier",
                   {kNotExportedNote, kNoBackupNote}},
        ExportCase{"TheEarlierFileCannotBeSetAside", "earlier", nullptr, kCom, "exported", false, 2, false, "earlier",
                   {kNotExportedNote}},
        ExportCase{"OneLeftAsideByAStoppedRunComesBack", nullptr, "earlier", kCom, nullptr, false, 0, false, "earlier",
                   {kNotExportedNote}},
        ExportCase{"OneLeftAsideThatCannotComeBackStaysAside", nullptr, "earlier", kCom, nullptr, false, 1, false,
                   "<missing>", {kNotExportedNote}},
        ExportCase{"OneLeftAsideGivesWayToANewerFile", "newer", "older", kCom, nullptr, false, 0, false, "newer",
                   {kNotExportedNote}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wm::test
