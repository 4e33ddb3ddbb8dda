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

// Selects the drive the text names and changes into it; any failure leaves
// things as they are, as the later steps work wherever they stand.
void EnterDirectory(const Text& dir) {
    if (dir.len == 0) return;
    if (dir.len >= 2 && dir.At(2) == ':') {
        const uint8_t drive = uint8_t(dir.At(1) - 'A');
        SelectDrive(drive);
        if (CurrentDrive() != drive) return;
        if (dir.len == 2) return;  // only "X:": that drive's own directory stays
    }
    ChangeDir(dir);
}

}  // namespace

bool DirWritable(const Text& dir) {
    Text probe = dir;
    Append(probe, "\\TE$T.$$$");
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
        if (!DirWritable(InstallDir)) {
            MakeDir(InstallDir);
            if (DirWritable(InstallDir)) {
                WriteErrorLine(Text());
            } else {
                WriteDirError(InstallDir, " cannot be created");  // no closing quote
                key = 0;
            }
        }
        SaveSettings();  // into the starting directory, before the change
        EnterDirectory(InstallDir);
        CountFreedSpace();
        RefreshProgramSize();
        CheckDiskSpace(true);
    } while (key != kKeyEsc && key != kKeyF10);

    if (key == kKeyEsc) CancelInstall();
    FindData found;
    return FindFirst(MakeText("WM.EXE"), kAttrArchive, found) ? '1' : '0';
}

}  // namespace wm
