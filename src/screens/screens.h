// The installation screens and steps: title, terms, installation directory,
// progress, upgrade clean-up and finish.
#pragma once

#include "base/text.h"

namespace wm {

void TitleScreen();
void TitleBox();
Text LogoLine(int k);
// The fill's colour source: one draw from the state.
uint8_t DrawColour(uint32_t& state);

void TermsScreen();

uint8_t InstallDirScreen();
bool DirWritable(const Text& dir);

void ProgressScreen();
void ClearOldRelease();
void DeleteMatching(const Text& pattern);
Text DirPart(const Text& path);
void ZipBackup(const Text& archive, const Text& files);
[[noreturn]] void FinishInstall();

}  // namespace wm
