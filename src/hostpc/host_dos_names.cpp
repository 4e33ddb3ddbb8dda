// Host names as DOS sees them.
#include "hostpc/host_dos_names.h"

#include <string.h>

#include "display/cp437.h"

namespace wm::host {

bool FoldEqual(const char* a, const char* b) {
    for (; *a != 0 && wm::DosUpper(*a) == wm::DosUpper(*b); ++a, ++b) {
    }
    return *a == 0 && *b == 0;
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
