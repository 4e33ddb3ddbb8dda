// The lowest floor of the core: fixed-width integers, byte operations,
// little-endian access and the explicit wrapping arithmetic. Freestanding:
// only the compiler's own <stdint.h> and <stddef.h>.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace wm {

// Small freestanding helpers the core uses instead of the C library.
size_t CStrLen(const char* z);
void CopyBytes(void* dst, const void* src, size_t n);
void FillBytes(void* dst, uint8_t value, size_t n);

inline uint16_t GetLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void PutLe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Signed 32-bit arithmetic that the DOS original did in 32-bit registers.
// Overflow is undefined in C++, so these wrap explicitly (two's complement),
// which is what the stored formats mean.
inline int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t WrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

}  // namespace wm
