#include "doslayer/dos_names.h"

namespace wm {

namespace {

// What a name may hold besides its one dot: no blank, control character,
// DEL, wildcard or one of DOS's separators and operators.
bool IsNameChar(char c) {
    const auto u = uint8_t(c);
    if (u <= ' ' || u == 0x7F) return false;
    for (const char* p = "\"*+,./:;<=>?[\\]|"; *p != 0; ++p) {
        if (*p == c) return false;
    }
    return true;
}

// The length of the run of name characters at s.
size_t NameRun(const char* s) {
    size_t n = 0;
    while (IsNameChar(s[n])) ++n;
    return n;
}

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

void UpperInto(char* out, const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = DosUpper(s[i]);
}

}  // namespace

bool HasWildcards(const char* name) {
    for (; *name != 0; ++name) {
        if (*name == '*' || *name == '?') return true;
    }
    return false;
}

bool Fcb83(const char* name, char (&fcb)[11]) {
    FillBytes(fcb, ' ', sizeof fcb);
    const size_t base = NameRun(name);
    if (base == 0 || base > 8) return false;
    UpperInto(fcb, name, base);
    if (name[base] == 0) return true;
    if (name[base] != '.') return false;
    const char* ext = name + base + 1;
    const size_t n = NameRun(ext);
    if (n == 0 || n > 3 || ext[n] != 0) return false;
    UpperInto(fcb + 8, ext, n);
    return true;
}

bool DosCanonicalName(const char* name, char (&out)[13]) {
    const size_t base = NameRun(name);
    if (base == 0 || (name[base] != 0 && name[base] != '.')) return false;
    const char* ext = name[base] == '.' ? name + base + 1 : name + base;
    const size_t n = NameRun(ext);
    if (ext[n] != 0) return false;
    const size_t keep = base < 8 ? base : 8;
    UpperInto(out, name, keep);
    size_t len = keep;
    if (n > 0) {
        out[len++] = '.';
        UpperInto(out + len, ext, n < 3 ? n : 3);
        len += n < 3 ? n : 3;
    }
    out[len] = 0;
    return true;
}

void DosNameOf(const char* name, char (&out)[13]) {
    char fcb[11];
    const bool dos = Fcb83(name, fcb);
    size_t n = 0;
    for (; name[n] != 0 && n + 1 < sizeof out; ++n) out[n] = dos ? DosUpper(name[n]) : name[n];
    out[n] = 0;
}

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
