// DOS's rules for names and drives: separators, upper case, which names an
// 8.3 directory entry can hold, the 11-byte blank-padded form wildcards
// match on, and drive numbers.
#pragma once

#include "base/bytes.h"

namespace wm {

// Both "\" and "/" separate path components in DOS calls.
constexpr bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }
// DOS upper-cases ASCII letters only.
constexpr char DosUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool HasWildcards(const char* name);

// The 11-byte form of a name an 8.3 entry can hold as it stands: up to 8
// and 3 characters DOS allows (code page 437 letters included), upper
// case; false for any other name ("." and ".." too).
bool Fcb83(const char* name, char (&fcb)[11]);
// The name DOS makes of a name given to a call: cut to 8 and 3 characters,
// upper case ("readme.text" is README.TEX); false when it has a character
// DOS refuses, a second dot or no name before the dot.
bool DosCanonicalName(const char* name, char (&out)[13]);
// The name a search reports for an entry's name: a valid 8.3 name in upper
// case, any other (a host's long name) as it is, cut to 12 characters.
void DosNameOf(const char* name, char (&out)[13]);

// A pattern's 11-byte form: upper case, "*" fills the rest of its field with
// "?", characters past a field's width dropped; "." and ".." stand as they are.
void FcbPattern(const char* pattern, char (&fcb)[11]);
// "?" matches any character or the padding; everything else itself. Both
// are 11-byte forms.
bool FcbMatches(const char* pattern, const char* name);

constexpr int kDriveCount = 26;
// The drive (0 = A:) a DOS drive number names (0 = the current drive, 1 = A:,
// as 36h and 47h number them), or -1 when present(drive) says it is absent.
template <class Present>
int NumberedDrive(uint8_t number, uint8_t current, Present present) {
    const int d = number == 0 ? current : number - 1;
    return d < kDriveCount && present(d) ? d : -1;
}

// The current drive after 0Eh selects drive (0 = A:): an absent one changes
// nothing. The call answers kDriveCount either way, as with LASTDRIVE=Z.
template <class Present>
uint8_t SelectedDrive(uint8_t drive, uint8_t current, Present present) {
    return drive < kDriveCount && present(drive) ? drive : current;
}

}  // namespace wm
