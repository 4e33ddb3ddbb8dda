// Code page 437 as today's terminals show it: the Unicode glyph of every
// byte, the way back for typed characters, and the fallback for terminals
// without a UTF-8 locale. Shared by the host PC's terminal and the screen
// pictures, so neither reaches into the other.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace wm {

// The Unicode code point of the glyph a PC shows for the byte (0 and 255
// show as blanks: U+0020 and U+00A0).
uint32_t Cp437ToUnicode(uint8_t ch);

// The byte whose glyph is the code point, or -1 when code page 437 has none.
int UnicodeToCp437(uint32_t code);

// UTF-8 bytes of the byte's glyph into out (room for 3); returns the count.
int Cp437ToUtf8(uint8_t ch, char* out);

// The first UTF-8 character of bytes[0, len), len >= 1, for what the
// terminal types and what host file names hold.
struct Utf8Char {
    enum Kind : uint8_t {
        kChar,        // `code`, in `used` bytes
        kInvalid,     // the first `used` bytes are no character (a stray or
                      // broken-off byte, an overlong form, a surrogate)
        kIncomplete,  // all len bytes begin a character that needs more
    };
    Kind kind = kInvalid;
    uint32_t code = 0;
    size_t used = 0;
};
Utf8Char DecodeUtf8(const uint8_t* bytes, size_t len);

// For terminals without UTF-8: the character of the DEC special graphics
// set (line drawing) with the byte's glyph, or 0 when that set lacks it.
char Cp437Dec(uint8_t ch);
// An ASCII look-alike of the byte's glyph (for plain text and where the DEC
// set has no glyph).
char Cp437Ascii(uint8_t ch);

}  // namespace wm
