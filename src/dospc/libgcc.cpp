// The 64-bit division GCC calls for on a 32-bit target: the host's libgcc
// is protected-mode code, so the DOS program carries its own, by shift and
// subtract (no division instruction wider than 32 bits exists here).
#include <stdint.h>

namespace {

uint64_t DivideUnsigned(uint64_t n, uint64_t d, uint64_t* remainder) {
    uint64_t q = 0, r = 0;
    for (int bit = 63; bit >= 0; --bit) {
        r = (r << 1) | ((n >> bit) & 1);
        if (r >= d) {
            r -= d;
            q |= uint64_t(1) << bit;
        }
    }
    if (remainder != nullptr) *remainder = r;
    return q;
}

}  // namespace

extern "C" int64_t __divdi3(int64_t a, int64_t b) {
    const bool negative = (a < 0) != (b < 0);
    const uint64_t q = DivideUnsigned(a < 0 ? 0 - uint64_t(a) : uint64_t(a), b < 0 ? 0 - uint64_t(b) : uint64_t(b), nullptr);
    return negative ? int64_t(0 - q) : int64_t(q);
}

extern "C" uint64_t __udivdi3(uint64_t a, uint64_t b) { return DivideUnsigned(a, b, nullptr); }
