// wminstall: the Wendmoor 3000 installer on a POSIX terminal. The host PC is
// built from the process's arguments, then the installer runs on it.
#include "driver/driver.h"
#include "hostpc/host_pc.h"

int main(int argc, char** argv) {
    static wm::host::HostPc pc;
    pc.StartDos(argc, argv);
    // What the finish queues after a new installation and names after an upgrade.
    pc.SetStartCommand("WM");
    pc.StartTerminal();
    wm::SetPc(pc);
    wm::RunInstaller();
}
