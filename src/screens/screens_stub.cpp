// STUB: replaced by the installation screens.
#include "screens/screens.h"
#include "pc/pc.h"
namespace wm {
void DrawScreenHeader(const char*) {}
void TitleScreen() {}
void TitleBox() {}
Text LogoLine(int) { return Text(); }
void TermsScreen() {}
uint8_t InstallDirScreen() { return '0'; }
bool DirWritable(const Text&) { return false; }
void ProgressScreen() {}
void ClearOldRelease() {}
void DeleteMatching(const Text&) {}
Text DirPart(const Text&) { return Text(); }
void ZipBackup(const Text&, const Text&) {}
void FinishInstall() { ThePc().DosExit(0); }
}
