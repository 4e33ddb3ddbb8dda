#include "pc/dos_names.h"

namespace wm {

namespace {

// One field of a pattern into out[0, width).
void PatternField(char* out, size_t width, const char* part, size_t n) {
    for (size_t i = 0; i < n && i < width; ++i) {
        if (part[i] == '*') {
            FillBytes(out + i, '?', width - i);
            return;
        }
        out[i] = DosUpper(part[i]);
    }
}

bool IsDots(const char* z) { return z[0] == '.' && (z[1] == 0 || (z[1] == '.' && z[2] == 0)); }

}  // namespace

void FcbPattern(const char* pattern, char (&fcb)[11]) {
    FillBytes(fcb, ' ', sizeof fcb);
    if (IsDots(pattern)) {
        CopyBytes(fcb, pattern, CStrLen(pattern));
        return;
    }
    size_t dot = 0;
    while (pattern[dot] != 0 && pattern[dot] != '.') ++dot;
    PatternField(fcb, 8, pattern, dot);
    if (pattern[dot] == '.') PatternField(fcb + 8, 3, pattern + dot + 1, CStrLen(pattern + dot + 1));
}

bool FcbMatches(const char* pattern, const char* name) {
    for (size_t i = 0; i < 11; ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    }
    return true;
}

}  // namespace wm
