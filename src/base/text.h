// The length-prefixed text the core keeps every name and line in.
#pragma once

#include "base/bytes.h"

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

}  // namespace wm
