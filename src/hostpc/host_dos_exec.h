// Programs on the host (4Bh), as machine facts: what kind of program a file
// is, and how a DOS command tail becomes a host program's arguments. Running
// one, and the PC's own interpreter, are HostPc's (host_pc.h).
#pragma once

#include "hostpc/host_dos_paths.h"

namespace wm::host {

enum class ProgramKind {
    kNone,  // nothing this system can start
    kHost,  // an executable ELF image or script ("#!")
    kDos,   // a DOS program (an MZ image), for a DOS machine such as DOSBox
};
ProgramKind KindOf(const char* hostPath);

// A command tail as a host program's arguments: its words, split on blanks
// and control characters, as a DOS program's C runtime splits it.
constexpr int kMaxTailWords = 128;  // a tail of 255 characters has no more
struct TailWords {
    char text[256];
    char* word[kMaxTailWords];
    int count;
};
void SplitTail(const char* tail, TailWords& w);

}  // namespace wm::host
