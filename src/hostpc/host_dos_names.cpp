// DOS 8.3 names and wildcards over host names.
#include "hostpc/host_dos_names.h"

#include <string.h>

#include "display/cp437.h"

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
    char spelt[256];
    const char* name = !dos && DosSpellingOf(hostName, spelt, sizeof spelt) ? spelt : hostName;
    size_t n = 0;
    for (; name[n] != 0 && n + 1 < sizeof out; ++n) out[n] = dos ? wm::DosUpper(name[n]) : name[n];
    out[n] = 0;
}

bool HostSpelling(const char* dos, size_t n, char* out, size_t size) {
    size_t len = 0;
    for (size_t i = 0; i < n; ++i) {
        char glyph[3];
        const auto ch = uint8_t(dos[i]);
        const int m = ch < 0x80 ? 1 : Cp437ToUtf8(ch, glyph);
        if (len + size_t(m) >= size) return false;
        if (ch < 0x80) {
            out[len] = dos[i];
        } else {
            memcpy(out + len, glyph, size_t(m));
        }
        len += size_t(m);
    }
    out[len] = 0;
    return true;
}

bool DosSpellingOf(const char* host, char* out, size_t size) {
    size_t len = 0;
    for (size_t i = 0, n = strlen(host); i < n;) {
        const Utf8Char c = DecodeUtf8(reinterpret_cast<const uint8_t*>(host + i), n - i);
        const size_t source = c.kind == Utf8Char::kChar ? c.used : 1;  // a broken byte stays alone
        const int ch = c.kind == Utf8Char::kChar && c.code >= 0x80 ? UnicodeToCp437(c.code) : -1;
        const size_t take = ch >= 0x80 ? 1 : source;
        if (len + take >= size) return false;
        if (ch >= 0x80) {
            out[len] = char(ch);
        } else {
            memcpy(out + len, host + i, take);
        }
        len += take;
        i += source;
    }
    out[len] = 0;
    return true;
}

bool HostNameIs(const char* host, const char* dos) {
    char spelt[256];
    return FoldEqual(host, dos) || (DosSpellingOf(host, spelt, sizeof spelt) && FoldEqual(spelt, dos));
}

}  // namespace wm::host
