#include "display/cp437.h"

namespace wm {

namespace {

// The glyphs of bytes 0-31, 127 and 128-255; the rest is ASCII.
constexpr uint16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr uint16_t kHouse = 0x2302;  // 127
constexpr uint16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// ASCII look-alikes of the same bytes, for terminals without UTF-8.
constexpr char kLowAscii[33] = " oo****o#o#*****><|!PS-|^v><L-^v";
constexpr char kHighAscii[129] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?" "?!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFOOd8fen"
    "=+><()/~o..vn2# ";

// Where the DEC special graphics set has the glyph itself: lines, corners,
// shades and a few symbols. It has single lines only, so double lines are
// drawn single.
struct DecGlyph {
    uint8_t ch;
    char dec;
};
constexpr DecGlyph kDec[] = {
    {0x04, '`'}, {0x9C, '}'}, {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xB3, 'x'},
    {0xB4, 'u'}, {0xB5, 'u'}, {0xB6, 'u'}, {0xB7, 'k'}, {0xB8, 'k'}, {0xB9, 'u'},
    {0xBA, 'x'}, {0xBB, 'k'}, {0xBC, 'j'}, {0xBD, 'j'}, {0xBE, 'j'}, {0xBF, 'k'},
    {0xC0, 'm'}, {0xC1, 'v'}, {0xC2, 'w'}, {0xC3, 't'}, {0xC4, 'q'}, {0xC5, 'n'},
    {0xC6, 't'}, {0xC7, 't'}, {0xC8, 'm'}, {0xC9, 'l'}, {0xCA, 'v'}, {0xCB, 'w'},
    {0xCC, 't'}, {0xCD, 'q'}, {0xCE, 'n'}, {0xCF, 'v'}, {0xD0, 'v'}, {0xD1, 'w'},
    {0xD2, 'w'}, {0xD3, 'm'}, {0xD4, 'm'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xD7, 'n'},
    {0xD8, 'n'}, {0xD9, 'j'}, {0xDA, 'l'}, {0xE3, '{'}, {0xF1, 'g'}, {0xF2, 'z'},
    {0xF3, 'y'}, {0xF8, 'f'}, {0xF9, '~'}, {0xFA, '~'},
};

}  // namespace

uint32_t Cp437ToUnicode(uint8_t ch) {
    if (ch < 32) return kLow[ch];
    if (ch < 127) return ch;
    if (ch == 127) return kHouse;
    return kHigh[ch - 128];
}

int UnicodeToCp437(uint32_t code) {
    if (code >= 32 && code < 127) return int(code);
    for (int b = 1; b < 256; ++b) {
        if (b >= 32 && b < 127) continue;
        if (Cp437ToUnicode(uint8_t(b)) == code) return b;
    }
    return -1;
}

Utf8Char DecodeUtf8(const uint8_t* b, size_t len) {
    Utf8Char c;
    const uint8_t lead = b[0];
    size_t n;
    uint32_t least;
    if (lead < 0x80) {
        n = 1, c.code = lead, least = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, c.code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, c.code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, c.code = lead & 0x07, least = 0x10000;
    } else {
        c.used = 1;
        return c;
    }
    for (size_t i = 1; i < n; ++i) {
        if (i >= len) {
            c.kind = Utf8Char::kIncomplete;
            c.used = len;
            return c;
        }
        if ((b[i] & 0xC0) != 0x80) {
            c.used = i;
            return c;
        }
        c.code = (c.code << 6) | (b[i] & 0x3F);
    }
    c.used = n;
    const bool valid = c.code >= least && c.code <= 0x10FFFF && !(c.code >= 0xD800 && c.code <= 0xDFFF);
    c.kind = valid ? Utf8Char::kChar : Utf8Char::kInvalid;
    return c;
}

int Cp437ToUtf8(uint8_t ch, char* out) {
    uint32_t u = Cp437ToUnicode(ch);
    if (u < 0x80) {
        out[0] = char(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = char(0xC0 | (u >> 6));
        out[1] = char(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = char(0xE0 | (u >> 12));
    out[1] = char(0x80 | ((u >> 6) & 0x3F));
    out[2] = char(0x80 | (u & 0x3F));
    return 3;
}

char Cp437Dec(uint8_t ch) {
    for (const DecGlyph& g : kDec) {
        if (g.ch == ch) return g.dec;
    }
    return 0;
}

char Cp437Ascii(uint8_t ch) {
    if (ch < 32) return kLowAscii[ch];
    if (ch < 127) return char(ch);
    if (ch == 127) return '^';
    return kHighAscii[ch - 128];
}

}  // namespace wm
