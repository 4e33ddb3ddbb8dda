// The DOS program: the DOS PC, then the installer.
#include "dospc/dos_pc.h"
#include "driver/driver.h"

namespace {
constinit wm::dos::DosPc gPc{wm::kInputEnded};
}

extern "C" {
uint16_t DosPspSegment = 0;
uint32_t DosServices = 0;
}

extern "C" [[noreturn]] void DosMain() {
    gPc.Start();
    wm::SetPc(gPc);
    wm::RunInstaller();
}
