// Everything after the destination is settled, except the extraction itself:
// the progress screen with the upgrade's export and backup, the removal of
// the old release, and the finish.
#include "install/state.h"
#include "payload/program_file.h"
#include "screen/console.h"
#include "screen/drawing.h"
#include "screen/furniture.h"
#include "screen/progress_bar.h"
#include "screen/writer.h"
#include "screens/screens.h"

namespace wm {

const char* const OldProgramFiles[6] = {
    "WM.EXE", "WMMAILER.EXE", "WMMAILER.OVR", "WMEDIT.EXE", "WMEDIT.OVR", "WMUTIL.EXE",
};

const char* const OldFilePatterns[7] = {
    "WM00*.1*", "WM01*.1*", "WM02*.1*", "WM03*.1*", "WM04*.1*", "WM05*.1*", "DATA\\*.WM?",
};

namespace {

constexpr const char* kObsoleteFiles[] = {
    "WM3000A3.EXE", "DATABASE.DAT", "DATABASE.IX",  "WMNODEL.DAT",  "WMNODEL.IX",
    "WMQUEUE.DAT",  "WMQUEUE.IX",   "ORDER-WM.USA", "ORDER-WM.EUR", "ORDER-WM.AUS",
};

bool IsUpgrade() { return InstallState != '0'; }

// Runs the command interpreter named by COMSPEC with the tail; neither a
// missing COMSPEC nor a failed start nor the child's code is looked at. The
// child gets ProgramHead's memory.
void RunCommand(const Text& tail) {
    const char* comspec = GetEnv("COMSPEC");
    RunWithoutProgramHead(comspec != nullptr ? comspec : "", tail);
}

bool FileExists(const Text& name, uint8_t alsoAttr = 0) {
    FindData found;
    return FindFirst(name, uint8_t(kAttrArchive | alsoAttr), found);
}

void ConsoleLine(const char* text) {
    ConsoleOutput(text);
    ConsoleLineEnd();
}

// An old node-list configuration takes the new name unless that is taken.
// The note follows the rename, so it never reports a rename that failed.
void HandleOldNodeList() {
    if (!FileExists(MakeText("NODELIST.AUT"))) return;
    if (FileExists(MakeText("WMNL.AUT"))) {
        ConsoleLine("--- NOTE: NODELIST.AUT should be deleted");
    } else if (RenameFile(MakeText("NODELIST.AUT"), MakeText("WMNL.AUT"))) {
        ConsoleLine("--- NOTE: NODELIST.AUT renamed to WMNL.AUT");
    } else {
        ConsoleLine("--- NOTE: NODELIST.AUT could not be renamed to WMNL.AUT");
    }
}

// The product's own program writes the configuration into the export file.
// An earlier one is set aside while it runs, so that only this run's export
// counts, and comes back when none is written whole: the export is judged by
// the file, as neither a missing COMSPEC nor the child's code says anything.
// Empty, or on a drive with no room left (a full disk may have cut it
// short), it is no export. An earlier file that cannot be set aside stays
// as it is, and the export is not run.
constexpr char kExportFile[] = "WENDMOR.AUT";
constexpr char kExportAside[] = "WENDMOR.$$A";  // WENDMOR.$$@ is the settings file's

bool ExportWhole(const Text& file) {
    FindData found;
    return FindFirst(file, kAttrArchive, found) && found.size > 0 && FreeBytesOfCurrentDrive() > 0;
}

bool ExportConfiguration() {
    const Text file = MakeText(kExportFile);
    const Text aside = MakeText(kExportAside);
    // Left by a run that was stopped: back under its name unless a newer
    // file has it (DOS refuses to rename onto an existing name); only then
    // is it dropped.
    if (!RenameFile(aside, file) && FileExists(file)) DeleteFile(aside);
    const bool setAside = RenameFile(file, aside);
    if (!setAside && FileExists(file)) return false;
    RunCommand(MakeText("/c WM EXPORT WENDMOR.AUT >NUL"));
    if (ExportWhole(file)) {
        DeleteFile(aside);
        return true;
    }
    // What this run wrote gives way to the earlier file; without one, it
    // stays as the export left it.
    if (setAside) {
        DeleteFile(file);
        RenameFile(aside, file);
    }
    return false;
}

}  // namespace

void ProgressScreen() {
    DrawScreenHeader("SOFTWARE INSTALLATION");
    KeyHelpLine("\1INSTALLATION: \1Please wait!");
    if (IsUpgrade()) {
        WriteAt("Your current configuration is being exported.", 5, 5, kAttrText);
        ExportMissing = !ExportConfiguration();
        HideCursor();
        BackupMissing = !ZipBackup(MakeText(kBackupArchive), MakeText("*.AUT *.DSI"));
        HideCursor();
        WriteAt("The software is being upgraded to version 3000.", 5, 5, kAttrText);
    } else {
        WriteAt("The software is being installed.", 5, 5, kAttrText);
    }
    DrawProgressBox("INSTALLATION PROGRESS");
}

const char kBackupArchive[] = "OLD-CFG.ZIP";

// Whatever stands under the archive's name (an earlier archive, or on the
// host a link, dangling or not) is set aside (AsideName) while the archiver
// runs, so the new archive holds only this run's files and nothing is
// written through what was there; it comes back when no new archive
// appears: a backup is never lost before its successor exists. Something
// that cannot be set aside stays as it is, and the archiver is not run.
bool ZipBackup(const Text& archive, const Text& files) {
    const Text aside = AsideName(archive);
    if (!RenameFile(archive, aside) && FileExists(archive, kAttrDirectory)) return false;
    Text tail = MakeText("/c PKZIP ");
    Append(tail, archive);
    AppendChar(tail, ' ');
    Append(tail, files);
    Append(tail, " >NUL");
    RunCommand(tail);
    // The rename back fails harmlessly when nothing was set aside.
    if (!FileExists(archive) && RenameFile(aside, archive)) return false;
    if (FileExists(archive)) {
        DeleteFile(aside);
        return true;
    }
    BackupAside = FileExists(aside);  // the final note says where it is
    return false;
}

Text DirPart(const Text& path) {
    uint8_t end = path.len;
    while (end > 0 && path.At(end) != '\\') --end;
    return Left(path, end);
}

void DeleteMatching(const Text& pattern) {
    const Text dir = DirPart(pattern);
    FindData found;
    bool more = FindFirst(pattern, kAttrReadOnly | kAttrArchive, found);
    while (more) {
        Text name = dir;
        Append(name, found.name);
        if ((found.attr & kAttrReadOnly) != 0) SetAttributes(name, 0);
        DeleteFile(name);
        more = FindNext(found);
    }
}

void ClearOldRelease() {
    RefreshProgramSize();
    CheckDiskSpace(false, ClusterShortfall(true));
    for (const char* name : OldProgramFiles) DeleteFile(MakeText(name));
    for (const char* pattern : OldFilePatterns) DeleteMatching(MakeText(pattern));
}

void FinishInstall() {
    HandleOldNodeList();
    if (ExportMissing) ConsoleLine("--- NOTE: the configuration was not exported");
    if (BackupAside) {
        ConsoleLine("--- NOTE: no new backup; the earlier one is in OLD-CFG.$$@");
    } else if (BackupMissing) {
        ConsoleLine("--- NOTE: no new backup of the configuration in OLD-CFG.ZIP");
    }
    HandleClose(ReleaseHandle);
    for (const char* name : kObsoleteFiles) DeleteFile(MakeText(name));
    SaveSettings();

    // Rows 18 to 21 go; the frame then ends at row 19 and rows 20 to 24 are
    // free for what follows the installer.
    PlaceCursorAbsolute(1, 19);
    for (int i = 0; i < 4; ++i) DeleteWindowLine();

    if (IsUpgrade()) {
        PlaceCursorAbsolute(1, 22);
        ConsoleOutput("Upgrade to 3000 is complete.  Type \"");
        ConsoleAttr = AdaptColour(14);
        ConsoleOutput("WM");
        ConsoleAttr = AdaptColour(15);
        ConsoleLine("\" to run Wendmoor.");
        ShowCursor();
    } else {
        PlaceCursorAbsolute(1, 23);
        HideCursor();
        // Keys typed during the work would garble the command or crowd it out.
        PushKeys(MakeText("WM\r"), true);
    }
    EndProgram(BackupAside ? kExitBackupAside : kExitDone);
}

}  // namespace wm
