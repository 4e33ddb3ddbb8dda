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
// Runs the archiver; true when the archive exists afterwards.
bool ZipBackup(const Text& archive, const Text& files);
[[noreturn]] void FinishInstall();

}  // namespace wm
