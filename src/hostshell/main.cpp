// wminstall: the Wendmoor 3000 installer on a POSIX terminal, started as
// from DOS's command interpreter.
#include "hostshell/host_shell.h"

int main(int argc, char** argv) {
    static wm::host::HostPc pc;
    // What the finish queues after a new installation and names after an upgrade.
    wm::host::RunInstallerFromShell(pc, argc, argv, "WM");
}
