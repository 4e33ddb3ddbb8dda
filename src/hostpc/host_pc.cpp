#include "hostpc/host_pc.h"

#include <unistd.h>

#include "driver/driver.h"

namespace wm::host {

void HostPc::DosExit(uint8_t code) {
    RestoreTerminal();
    OfferTypeAhead();
    _exit(code);
}

void RunOnHost(int argc, char** argv) {
    static HostPc pc;
    pc.StartDos(argc, argv);
    pc.StartTerminal();
    wm::SetPc(pc);
    wm::RunInstaller();
}

}  // namespace wm::host
