// STUB: replaced by the driver's implementation.
#include "driver/driver.h"
#include "pc/pc.h"
namespace wm {
Text SourceDir, InstallDir;
uint8_t InstallState = '0';
int16_t ReleaseHandle = -1;
int32_t ProgramSize = 0, FreedSpace = 0, TotalBytes = 0, RemainingBytes = 0;
const char* const FreedNames[kFreedNameCount] = {"WM.EXE", "WMMAILER.EXE", "WMMAILER.OVR", "WMEDIT.EXE", "WMEDIT.OVR", "WM01*.1*", "WM03*.1*", "WM04*.1*", "WM05*.1*"};
void ResetInstallerState() {}
void RunInstaller() { ThePc().DosExit(0); }
void LoadSettings() {}
void SaveSettings() {}
void CancelInstall() { ThePc().DosExit(0); }
void AddFreedSize(const Text&) {}
void CountFreedSpace() {}
void CheckDiskSpace(bool) {}
int32_t SearchProgramSize() { return -1; }
void FatalLine(const char*) { ThePc().DosExit(200); }
}
