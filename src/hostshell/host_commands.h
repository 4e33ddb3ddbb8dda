// The commands the installer gives DOS's command interpreter, carried out on
// the host: "/c PROGRAM ARGS >NUL" through the interpreter COMSPEC names by
// default, which the shell installs on the PC. PKZIP is the system's
// Info-ZIP zip; any other program is the product's own, found as
// COMMAND.COM finds it and run by the PC (4Bh).
#pragma once

#include "hostpc/host_dos_paths.h"
#include "hostpc/host_pc.h"

namespace wm::host {

// Installs the interpreter on the PC, with no backup note yet.
void InstallCommands(HostPc& pc);

// A program as COMMAND.COM finds it: PROGRAM as a DOS path from the current
// directory, never searched for elsewhere; a name without extension is tried
// as .COM, then .EXE (WM is WM.EXE). The DOS path of the file into found;
// false when there is no such file.
bool FindCommandFile(wm::Pc& pc, const char* program, char (&found)[kDosPathMax + 5]);

// Why the last PKZIP command made no archive, for a line after the end
// ("" when it made one or none was asked for).
const char* BackupNote();

}  // namespace wm::host
