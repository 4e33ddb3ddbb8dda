// The shared state, freed space, the disk-space rule and the two ways out
// (fatal line, cancel).
#include "install/state.h"

#include "screen/console.h"
#include "screen/writer.h"

namespace wm {

// Constant-initialised: a DOS program runs no static constructors.
constinit Text SourceDir{};
constinit Text InstallDir{};
uint8_t InstallState = '0';
int16_t ReleaseHandle = -1;
int32_t ProgramSize = 0;
int64_t FreedSpace = 0;
int32_t TotalBytes = 0;
int32_t RemainingBytes = 0;
bool BackupMissing = false;
bool BackupAside = false;
bool ExportMissing = false;

const char* const FreedNames[kFreedNameCount] = {
    "WM.EXE",   "WMMAILER.EXE", "WMMAILER.OVR", "WMEDIT.EXE", "WMEDIT.OVR",
    "WM01*.1*", "WM03*.1*",     "WM04*.1*",     "WM05*.1*",
};

namespace {

// Room the installation needs beyond the size of the program file itself.
constexpr uint64_t kSpaceMargin = 65536;

}  // namespace

void ResetSharedState() {
    SourceDir = Text();
    InstallDir = Text();
    InstallState = '0';
    ReleaseHandle = -1;
    ProgramSize = 0;
    FreedSpace = 0;
    TotalBytes = 0;
    RemainingBytes = 0;
    BackupMissing = false;
    BackupAside = false;
    ExportMissing = false;
}

void FatalLine(const Text& message) {
    ConsoleOutput(message);
    ConsoleLineEnd();
    EndProgram(kExitFatal);
}

void FatalLine(const char* message) { FatalLine(MakeText(message)); }

void FatalLineOnClearScreen(const Text& message) {
    ClearTextWindow();
    ShowCursor();
    FatalLine(message);
}

namespace {

Text WithExtension(const Text& name, const char* extension) {
    uint8_t stem = 0;
    while (stem < name.len && name.At(stem + 1) != '.') ++stem;
    Text result = Left(name, stem);
    Append(result, extension);
    return result;
}

}  // namespace

Text TempName(const Text& name) { return WithExtension(name, ".$$$"); }

Text AsideName(const Text& name) { return WithExtension(name, ".$$@"); }

bool PutInPlace(const Text& temp, const Text& name) {
    if (RenameFile(temp, name)) return true;  // there was no old file
    // A read-only file stays: DOS would not let it be written over either.
    FindData old;
    if (!FindFirst(name, kAttrArchive, old) || (old.attr & kAttrReadOnly) != 0) return false;
    const Text aside = AsideName(name);
    DeleteFile(aside);  // left by a run that was stopped
    if (!RenameFile(name, aside)) return false;
    if (RenameFile(temp, name)) {
        DeleteFile(aside);
        return true;
    }
    RenameFile(aside, name);
    return false;
}

void CancelInstall() {
    ClearTextWindow();
    ShowCursor();
    ConsoleOutput("Wendmoor installation cancelled.");
    ConsoleLineEnd();
    EndProgram(kExitDone);
}

void AddFreedSize(const Text& name) {
    FindData found{};
    if (FindFirst(name, kAttrArchive, found)) FreedSpace += found.size;
}

void CountFreedSpace() {
    FreedSpace = 0;
    for (const char* name : FreedNames) AddFreedSize(MakeText(name));
}

int32_t SearchProgramSize() {
    const char* path = ProgramPath();
    if (path == nullptr) return -1;
    FindData found{};
    if (!FindFirst(path, kAttrArchive, found)) return -1;
    return int32_t(found.size);
}

void RefreshProgramSize() {
    const int32_t size = SearchProgramSize();
    if (size >= 0) ProgramSize = size;
}

void CheckDiskSpace(bool clearFirst, uint32_t clusterShortfall) {
    // Wider than the 32-bit counts: free space near the DOS maximum plus the
    // freed space, or a program size near the top of the range, would wrap.
    // Neither count is negative (a negative program size never validates).
    const uint64_t need = uint64_t(ProgramSize) + kSpaceMargin;
    const uint64_t available = uint64_t(FreeBytesOfCurrentDrive()) + uint64_t(FreedSpace);
    const bool fits = need <= available;
    if (fits && clusterShortfall == 0) return;
    // Each count is truncated to kilobytes on its own: the difference of the
    // two.
    uint32_t figure = fits ? 0 : uint32_t(need / 1024 - available / 1024);
    if (clusterShortfall > figure) figure = clusterShortfall;
    Text line = MakeText("Insufficient disk space, an additional ");
    AppendDecimal(line, figure);
    Append(line, "k is required.");
    if (clearFirst) FatalLineOnClearScreen(line);
    FatalLine(line);
}

}  // namespace wm
