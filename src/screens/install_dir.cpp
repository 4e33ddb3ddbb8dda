// The installation-directory screen: where the product goes, and making that
// directory the current one for every later step.
#include "install/state.h"
#include "screen/drawing.h"
#include "screen/furniture.h"
#include "screen/keys.h"
#include "screen/writer.h"
#include "screens/screens.h"

namespace wm {

namespace {

// Selects the drive the text names and changes into it; an empty text is the
// current folder. A drive alone is that drive's root, where the probe went
// (DOS would take "C:" for C:'s current folder). When either step fails the
// drive that was current is current again (a failed change of directory
// changes nothing), so a failed try moves the installer nowhere.
bool EnterDirectory(const Text& dir) {
    if (dir.len == 0) return true;
    if (dir.len < 2 || dir.At(2) != ':') return ChangeDir(dir);
    const uint8_t before = CurrentDrive();
    const uint8_t drive = uint8_t(dir.At(1) - 'A');
    SelectDrive(drive);
    Text path = dir;
    if (dir.len == 2) AppendChar(path, '\\');
    if (CurrentDrive() == drive && ChangeDir(path)) return true;
    SelectDrive(before);
    return false;
}

// An installation to upgrade in the current directory.
bool UpgradeHere() {
    FindData found;
    return FindFirst("WM.EXE", kAttrArchive, found);
}

}  // namespace

// An empty text probes the current folder, as the installation then uses it.
bool DirWritable(const Text& dir) {
    Text probe = dir;
    if (probe.len > 0) AppendChar(probe, '\\');
    Append(probe, "TE$T.$$$");
    const int16_t handle = HandleCreate(probe, 0);
    if (handle < 0) return false;
    HandleClose(handle);
    DeleteFile(probe);
    return true;
}

uint8_t InstallDirScreen() {
    DrawScreenHeader("SOFTWARE INSTALLATION");
    KeyHelpLine("\1INSTALLATION: F10\1-Continue, \1ESC\1-Cancel");
    DiscardWaitingKeys();
    DrawFieldBox("DIRECTORY TO INSTALL WENDMOOR");
    WriteAt("Wendmoor will be installed in the specified directory.", 6, 5, kAttrText);
    ShowDirField(InstallDir);

    uint8_t key = 0;
    do {
        EditDirField(InstallDir, key);
        if (key != kKeyF10) continue;
        bool usable = DirWritable(InstallDir);
        if (!usable) {
            MakeDir(InstallDir);
            usable = DirWritable(InstallDir);
            if (usable) {
                WriteErrorLine(Text());
            } else {
                WriteDirError(InstallDir, " cannot be created");  // no closing quote
                key = 0;
            }
        }
        SaveSettings();  // into the starting directory, before the change
        // A directory that failed the probe is not entered. One that cannot
        // be entered keeps the screen: going on from the wrong directory
        // would install there (and delete the installer as obsolete).
        if (usable && !EnterDirectory(InstallDir)) {
            WriteDirError(InstallDir, " cannot be made the current directory");
            key = 0;
        }
        CountFreedSpace();
        RefreshProgramSize();
        CheckDiskSpace(true, ClusterShortfall(UpgradeHere()));
    } while (key != kKeyEsc && key != kKeyF10);

    if (key == kKeyEsc) CancelInstall();
    PutLeftoversRight();  // before WM.EXE tells an upgrade: it may be set aside
    return UpgradeHere() ? '1' : '0';
}

}  // namespace wm
