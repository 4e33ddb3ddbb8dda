// Base types of the core: fixed-width integers and the length-prefixed text.
// The core is freestanding: only the compiler's own <stdint.h> and <stddef.h>.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace wm {

// A text of at most 255 code page 437 characters, as the installer has always
// kept them. Position p (1-based) is ch[p - 1]; bytes past len are undefined.
struct Text {
    uint8_t len = 0;
    uint8_t ch[255];

    uint8_t At(uint8_t pos) const { return ch[pos - 1]; }  // pos counts from 1
};

// Builds a text from a NUL-terminated string; anything past 255 is cut.
Text MakeText(const char* z);
// Appends, cutting at 255 characters.
void Append(Text& t, const Text& more);
void Append(Text& t, const char* z);
void AppendChar(Text& t, uint8_t c);
// Decimal digits of a non-negative value, no leading blanks or zeros.
void AppendDecimal(Text& t, uint32_t value);
bool Equal(const Text& a, const char* z);
bool Equal(const Text& a, const Text& b);
// The first n characters (all of them when n >= len).
Text Left(const Text& t, uint8_t n);
// The text as DOS takes a path: the characters followed by a zero byte.
void ToAsciiz(const Text& t, char (&out)[256]);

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
