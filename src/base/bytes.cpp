#include "base/bytes.h"

namespace wm {

size_t CStrLen(const char* z) {
    size_t n = 0;
    while (z[n] != 0) ++n;
    return n;
}

void CopyBytes(void* dst, const void* src, size_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    auto* s = static_cast<const uint8_t*>(src);
    if (d < s) {
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
    } else {
        for (size_t i = n; i > 0; --i) d[i - 1] = s[i - 1];
    }
}

void FillBytes(void* dst, uint8_t value, size_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    for (size_t i = 0; i < n; ++i) d[i] = value;
}

}  // namespace wm
