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
