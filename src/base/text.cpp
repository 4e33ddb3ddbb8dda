#include "base/text.h"

namespace wm {

Text MakeText(const char* z) {
    Text t;
    Append(t, z);
    return t;
}

void AppendChar(Text& t, uint8_t c) {
    if (t.len < 255) t.ch[t.len++] = c;
}

void Append(Text& t, const Text& more) {
    for (uint8_t i = 0; i < more.len; ++i) AppendChar(t, more.ch[i]);
}

void Append(Text& t, const char* z) {
    for (; *z != 0; ++z) AppendChar(t, uint8_t(*z));
}

void AppendDecimal(Text& t, uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) AppendChar(t, uint8_t(digits[--n]));
}

bool Equal(const Text& a, const Text& b) {
    if (a.len != b.len) return false;
    for (uint8_t i = 0; i < a.len; ++i)
        if (a.ch[i] != b.ch[i]) return false;
    return true;
}

bool Equal(const Text& a, const char* z) { return Equal(a, MakeText(z)); }

Text Left(const Text& t, uint8_t n) {
    Text r;
    r.len = n < t.len ? n : t.len;
    CopyBytes(r.ch, t.ch, r.len);
    return r;
}

}  // namespace wm
