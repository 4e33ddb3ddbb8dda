#include "hostpc/host_pc.h"
#include "hostpc/host_sys.h"

#include <unistd.h>

namespace wm::host {

void HostPc::DosExit(uint8_t code) {
    SyncRenames();
    RestoreTerminal();
    if (exitHook_ != nullptr) exitHook_(*this, code);
    gSys.exit(code);
    _exit(code);
}

}  // namespace wm::host
