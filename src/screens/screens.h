// The installation screens and steps: title, terms, installation directory,
// progress, upgrade clean-up and finish.
#pragma once

#include "driver/types.h"

namespace wm {

// The header of every full screen after the title: clear, hide the cursor,
// "Wendmoor", "3000/Install", the big frame and its title on the top edge.
void DrawScreenHeader(const char* title);

void TitleScreen();
void TitleBox();
Text LogoLine(int k);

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
