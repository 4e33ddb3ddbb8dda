#include "hostpc/host_pc.h"

#include <unistd.h>

namespace wm::host {

void HostPc::DosExit(uint8_t code) {
    SyncRenames();
    RestoreTerminal();
    AfterExit(code);
    _exit(code);
}

}  // namespace wm::host
