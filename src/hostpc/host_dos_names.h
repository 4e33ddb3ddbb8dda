// Host names as DOS sees them: code page 437 over UTF-8, ASCII case folded.
#pragma once

#include "doslayer/dos_names.h"

namespace wm::host {

// ASCII letters compared without case; everything else byte for byte.
bool FoldEqual(const char* a, const char* b);

// Names outside ASCII. The installer's names are code page 437, host names
// UTF-8: a DOS name's byte from 80h up is the UTF-8 of its character there
// (9Ah, "Ü", is C3h 9Ch). Host spelling of the first n bytes of a DOS name,
// NUL-terminated; false when it does not fit.
bool HostSpelling(const char* dos, size_t n, char* out, size_t size);
// The DOS spelling of a host name: each UTF-8 character that code page 437
// has from 80h up becomes that byte; every other byte stays as it is, so a
// name no DOS could spell still comes back to itself. False when it does
// not fit.
bool DosSpellingOf(const char* host, char* out, size_t size);
// Whether a host name is what a DOS name names: its DOS spelling, or the
// host name itself, equal to it without ASCII case.
bool HostNameIs(const char* host, const char* dos);

}  // namespace wm::host
