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
// as DOS spells it, any other in its host spelling, cut to 12 characters.
void DosNameOf(const char* hostName, char (&out)[13]);
// Patterns take their 11-byte form and match by the DOS rules (pc/dos_names.h).
// ASCII letters compared without case; everything else byte for byte.
bool FoldEqual(const char* a, const char* b);

}  // namespace wm::host
