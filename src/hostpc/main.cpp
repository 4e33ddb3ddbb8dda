// wminstall: the Wendmoor 3000 installer on a POSIX terminal.
#include "hostpc/host_pc.h"

int main(int argc, char** argv) { wm::host::RunOnHost(argc, argv); }
