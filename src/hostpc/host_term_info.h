// Whether the terminal can place the cursor at all, from its terminfo entry
// (read directly: the installer needs nothing but the C library).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "hostpc/host_term_caps.h"

namespace wm::host {

// False for TERM "dumb", and when TERM's terminfo entry is found and lacks
// cursor addressing (cup); true otherwise: with no entry to ask (TERM unset
// or unknown here) the ANSI sequences every emulator knows are assumed.
// Entries are looked for where ncurses looks: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS, /etc/terminfo, /lib/terminfo, /usr/share/terminfo, each
// as DIR/x/NAME or DIR/78/NAME (x the name's first character, 78 in hex).
bool AddressesCursor(const TermEnv& env);

// A compiled terminfo entry: 1 it has cup, 0 it has not, -1 it is no entry
// (a bad magic number, a table past its end).
int EntryHasCursorAddress(const uint8_t* bytes, size_t n);

}  // namespace wm::host
