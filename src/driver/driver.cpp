// The main sequence: the refusal of parameters and the start-up checks,
// then the screens and the extraction in their order.
#include "driver/driver.h"

#include "dos/dos_calls.h"
#include "payload/extract.h"
#include "payload/program_file.h"
#include "screen/console.h"
#include "screen/writer.h"
#include "screens/screens.h"

namespace wm {

namespace {

// "C:\" and the current directory of the current drive, as DOS reports it.
Text CurrentDirectory() {
    Text dir;
    AppendChar(dir, uint8_t('A' + CurrentDrive()));
    Append(dir, ":\\");
    Append(dir, CurrentDir());
    return dir;
}

// Any word after the program name; words are separated by codes 0 to 32.
bool HasParameter() {
    uint8_t length = 0;
    const uint8_t* tail = CommandTail(length);
    if (tail == nullptr) return false;
    for (uint8_t i = 0; i < length; ++i)
        if (tail[i] > ' ') return true;
    return false;
}

// A release started from a CD-ROM, a floppy or another medium that takes
// no installation: the start-up space check would measure a drive the
// installation does not use (F10 checks the installation drive). 4408h
// cannot tell for a CD-ROM, a redirected drive; MSCDEX can. A network
// drive may take the installation, so it is checked.
bool StartedFromMedium() {
    const uint8_t drive = CurrentDrive();
    return CdRomDrive(drive) || DriveRemovable(drive);
}

}  // namespace

void ResetInstallerState() {
    ResetSharedState();
    ResetPayloadState();
}

void RunStartupChecks() {
    InstallDir = Text();
    SourceDir = CurrentDirectory();
    PutLeftoversRight();  // a stopped run's WENDMOR.$$@ may hold the settings
    LoadSettings();
    if (HasParameter()) FatalLine("No parameters are applicable");
    DetectDisplay();
    OpenRelease();
    CountFreedSpace();
    ProgramSize = SearchProgramSize();
    ValidateRelease(ProgramSize);
    if (!StartedFromMedium()) CheckDiskSpace(false);
    RefreshProgramSize();
    TotalBytes = ProgramSize;
    RemainingBytes = WrapSub(ProgramSize, EntryOffset(1));
}

void RunInstaller() {
    ConsoleStartup();
    RunStartupChecks();
    TitleScreen();
    TermsScreen();
    InstallState = InstallDirScreen();
    CheckReleaseNames(InstallState > '0');
    ProgressScreen();
    if (InstallState > '0') ClearOldRelease();
    ConsoleLineEnd();  // the notes of the finishing steps start on row 1
    for (int k = 1; k <= kEntryCount; ++k) ExtractEntry(k);
    FinishInstall();  // ends the program with exit code 0
}

}  // namespace wm
