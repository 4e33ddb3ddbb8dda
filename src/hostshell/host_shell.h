// The host's stand-in for COMMAND.COM: it starts the installer as DOS's
// command interpreter would, and after the end does what that interpreter
// would do next, made possible in the user's shell. It stands above the
// host PC: the machine knows nothing of what a run meant. The commands the
// installer itself runs through COMSPEC, the export and the backup, are the
// shell's too (host_commands.h).
#pragma once

#include "hostpc/host_pc.h"

namespace wm::host {

// Makes the machine from the process (its arguments, environment, working
// directory and terminal), with the shell's commands installed and the line
// for keys that ran out, runs the installer on it and, at its end, offers
// what it left (OfferAfterRun). productCommand is the command that starts
// the installed product.
[[noreturn]] void RunInstallerFromShell(HostPc& pc, int argc, char** argv, const char* productCommand);

// After the end, the terminal restored: the line saying why no backup was
// made, then the start command offered to the user's shell, decided from
// what the run left. The keys in the BIOS ring up to the first Enter are
// what DOS's interpreter would have read next (a new installation queues
// the product's command). With none left, the product's command is offered
// only when the run ended with exit code 0 in a folder where it created
// the program that command starts (an upgrade names it on the screen): a
// cancel or a failure creates none, and then nothing is said.
void OfferAfterRun(HostPc& pc, uint8_t code, const char* productCommand);

}  // namespace wm::host
