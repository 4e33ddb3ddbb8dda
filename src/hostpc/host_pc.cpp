#include "hostpc/host_pc.h"

#include <unistd.h>

namespace wm::host {

void HostPc::DosExit(uint8_t code) {
    SyncRenames();
    RestoreTerminal();
    if (exitHook_ != nullptr) exitHook_(*this, code);
    _exit(code);
}

}  // namespace wm::host
