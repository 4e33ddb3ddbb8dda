// DOS 8.3 names and wildcards over host names.
#include "hostpc/host_dos_names.h"

#include <string.h>

namespace wm::host {

namespace {

bool IsDosNameChar(char c) {
    auto u = uint8_t(c);
    return u > 32 && u < 127 && strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

}  // namespace

bool HasWildcards(const char* name) { return strpbrk(name, "*?") != nullptr; }

bool FoldEqual(const char* a, const char* b) {
    for (; *a != 0 && wm::DosUpper(*a) == wm::DosUpper(*b); ++a, ++b) {
    }
    return *a == 0 && *b == 0;
}

bool Fcb83(const char* hostName, char (&fcb)[11]) {
    memset(fcb, ' ', sizeof fcb);
    size_t i = 0;
    for (; IsDosNameChar(hostName[i]); ++i) {
        if (i == 8) return false;
        fcb[i] = wm::DosUpper(hostName[i]);
    }
    if (i == 0) return false;
    if (hostName[i] == 0) return true;
    if (hostName[i] != '.') return false;
    const char* ext = hostName + i + 1;
    size_t n = 0;
    for (; IsDosNameChar(ext[n]); ++n) {
        if (n == 3) return false;
        fcb[8 + n] = wm::DosUpper(ext[n]);
    }
    return n > 0 && ext[n] == 0;
}

void DosNameOf(const char* hostName, char (&out)[13]) {
    char fcb[11];
    const bool dos = Fcb83(hostName, fcb);
    size_t n = 0;
    for (; hostName[n] != 0 && n + 1 < sizeof out; ++n) out[n] = dos ? wm::DosUpper(hostName[n]) : hostName[n];
    out[n] = 0;
}

}  // namespace wm::host
