// What the host's DOS side knows of programs beyond running them (4Bh): how
// COMMAND.COM would find one, what kind of program a file is, and why the
// upgrade's backup could not be made.
#pragma once

#include "hostpc/host_dos_paths.h"

namespace wm::host {

// A program as COMMAND.COM finds it: PROGRAM as a DOS path from the current
// directory, never searched for elsewhere; a name without extension is tried
// as .COM, then .EXE (WM is WM.EXE). False when there is no such file.
bool FindCommandFile(const char* program, Resolved& r);

enum class ProgramKind {
    kNone,  // nothing this system can start
    kHost,  // an executable ELF image or script ("#!")
    kDos,   // a DOS program (an MZ image), for a DOS machine such as DOSBox
};
ProgramKind KindOf(const Resolved& r);

// Why the last PKZIP command made no archive, for a line after the end
// ("" when it made one or none was asked for).
const char* BackupNote();
void ForgetBackupNote();  // at start

}  // namespace wm::host
