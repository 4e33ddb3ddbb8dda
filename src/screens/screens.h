// The installation screens and steps: title, terms, installation directory,
// progress, upgrade clean-up and finish.
#pragma once

#include "base/text.h"

namespace wm {

void TitleScreen();
void TitleBox();
Text LogoLine(int k);
// One step of the title fill's random-number generator (linear congruential,
// mod 2^32) and the colour 0-15 it gives.
uint8_t NextRandomColour(uint32_t& state);

void TermsScreen();

uint8_t InstallDirScreen();
bool DirWritable(const Text& dir);

// Ends the installation (exit code 200, on a cleared screen) when a release
// name in the current directory is a directory, a hidden or system file, or
// a read-only file the upgrade's clean-up would not remove. Runs before the export and the first
// file, so nothing has changed then.
void CheckReleaseNames(bool upgrade);
// The kilobytes (rounded up) of whole clusters the current drive lacks for
// the installation from here on, or 0: the entries at their peak, counting
// the clusters the clean-up (when cleanUp) and the replaced files free, and
// the settings file.
uint32_t ClusterShortfall(bool cleanUp);

// What the upgrade's clean-up deletes before the extraction: these names by
// plain delete (a read-only one stays), and every match of these patterns.
extern const char* const OldProgramFiles[6];
extern const char* const OldFilePatterns[7];

void ProgressScreen();
void ClearOldRelease();
void DeleteMatching(const Text& pattern);
Text DirPart(const Text& path);
// The upgrade's configuration backup, "OLD-CFG.ZIP".
extern const char kBackupArchive[];
// Runs the archiver; true when the archive exists afterwards. BackupAside
// when the earlier archive could not get its name back.
bool ZipBackup(const Text& archive, const Text& files);
// Puts right what a stopped run left in the current directory under the
// installer's own names (see leftovers.cpp).
void PutLeftoversRight();
[[noreturn]] void FinishInstall();

}  // namespace wm
