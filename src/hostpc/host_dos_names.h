// DOS 8.3 names and wildcards over host names.
#pragma once

#include "pc/dos_names.h"

namespace wm::host {

bool HasWildcards(const char* name);
// The 11-byte blank-padded form of a valid 8.3 name, upper case; false for a
// name DOS could not hold (too long, two dots, a blank or a character DOS
// refuses, anything outside printable ASCII, a leading dot).
bool Fcb83(const char* hostName, char (&fcb)[11]);
// The name a search returns for a host name: a valid 8.3 name in upper case
// as DOS spells it, any other in its DOS spelling, cut to 12 characters.
void DosNameOf(const char* hostName, char (&out)[13]);
// Patterns take their 11-byte form and match by the DOS rules (pc/dos_names.h).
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
