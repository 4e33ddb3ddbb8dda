// What every step of the installation shares: the state that lives for the
// whole run, the settings file, the disk-space rule and the two ways out
// (a fatal line, a cancel). Below the payload, the integrity test and the
// screens, which all use it; the main sequence (driver/) sits on top.
#pragma once

#include "base/text.h"
#include "dos/dos_calls.h"

namespace wm {

// ---- Shared state (lives for the whole run) -------------------------------
extern Text SourceDir;
extern Text InstallDir;
extern uint8_t InstallState;   // '0' new installation, '1' upgrade
extern int16_t ReleaseHandle;  // or the DOS error code negated
extern int32_t ProgramSize;
// 64 bits: nine sizes of up to 4 GB each cannot wrap it, so no wrap can
// pass or fail the space rule.
extern int64_t FreedSpace;
extern int32_t TotalBytes;
extern int32_t RemainingBytes;
// An upgrade's archiver made no new backup (the earlier one, if any, is kept).
extern bool BackupMissing;
// ...and the earlier one could not get its name back: it stays set aside.
extern bool BackupAside;
// An upgrade's export wrote no whole configuration file (the earlier one, if any, is kept).
extern bool ExportMissing;

constexpr int kFreedNameCount = 9;
extern const char* const FreedNames[kFreedNameCount];

constexpr uint8_t kExitDone = 0;  // kExitFatal (pc/pc.h) for every fatal end
// Installed, but the earlier configuration backup stays under its set-aside
// name (the final screen says so): a script must not take it for a clean end.
constexpr uint8_t kExitBackupAside = 1;

// Puts the shared state back to its start values (part of ResetInstallerState).
void ResetSharedState();

// ---- The settings file -------------------------------------------------------
extern const char kSettingsName[];  // "WENDMOR.INS"
void LoadSettings();
void SaveSettings();

// ---- Disk space ------------------------------------------------------------------
void AddFreedSize(const Text& name);
void CountFreedSpace();  // FreedSpace := 0, then AddFreedSize on FreedNames
// Passes when the current drive holds ProgramSize + 64 KB, counting
// FreedSpace as free, and clusterShortfall (the kilobytes of whole clusters
// the installation's files lack, from the screens that know them) is 0;
// otherwise ends with the space line, whose figure is the larger shortfall.
void CheckDiskSpace(bool clearFirst, uint32_t clusterShortfall = 0);
// The size a find-first (attribute 20h) on the program's own path reports,
// or -1 when the search finds nothing. A size past the signed 32-bit range
// reads as negative too, and a negative size never validates.
int32_t SearchProgramSize();
// ProgramSize as that search finds it now; the value stays when the search
// finds nothing, so a later space check cannot pass on a size of -1.
void RefreshProgramSize();

// ---- Replacing a file only once its successor is complete --------------------------
// The 8.3 names of a file's successor while it is written, and of the file
// itself while it is set aside: the name's first part with the extension
// "$$$" or "$$@" ("WM.EXE" gives "WM.$$$" and "WM.$$@"). Killed half-way, a
// run leaves at worst these names, never a truncated file under the real one.
Text TempName(const Text& name);
Text AsideName(const Text& name);
// Gives the complete file temp the name. The DOS rename refuses an existing
// target, so an old file of that name is set aside first and deleted only
// once temp bears the name; when that fails it gets its name back (should
// DOS refuse even that, it keeps the set-aside name). A read-only file is not
// replaced. True when done.
bool PutInPlace(const Text& temp, const Text& name);

// ---- The ways out ------------------------------------------------------------------
[[noreturn]] void CancelInstall();
// Writes the text and a line end on the console and ends with exit code 200.
[[noreturn]] void FatalLine(const char* message);
[[noreturn]] void FatalLine(const Text& message);
// The same on a cleared screen with the cursor shown, for a fatal end once
// the screens have begun.
[[noreturn]] void FatalLineOnClearScreen(const Text& message);

}  // namespace wm
