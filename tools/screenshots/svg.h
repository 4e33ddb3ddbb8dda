// Pictures of the PC's text screen: 80 x 25 cells of character and attribute
// bytes drawn as SVG in the PC's sixteen colours, with the Unicode glyphs of
// code page 437, so a screen can be shown wherever SVG displays.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/pc.h"

namespace wm::screenshots {

// One cell of the picture, in SVG user units. The font size makes DejaVu
// Sans Mono's advance (0.602 em) one cell wide and its line (1.164 em) a
// little more than one cell high, so frame lines join along a row and
// across rows; every character is still placed on its own cell, whatever
// the font.
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 19;
constexpr double kFontSize = 16.6;
constexpr double kBaseline = 15.2;  // from the top of the cell

// The screen as the program leaves it at one moment.
struct ScreenImage {
    std::array<uint8_t, wm::kVideoBytes> video{};  // character, attribute, row by row
    bool mono = false;                             // a monochrome adapter shows it
    int cursorRow = 0;
    int cursorCol = 0;
    uint16_t cursorShape = 0x2000;  // the BIOS cursor shape; hidden unless set

    uint8_t Char(int row, int col) const { return video[size_t(row * 80 + col) * 2]; }
    uint8_t Attr(int row, int col) const { return video[size_t(row * 80 + col) * 2 + 1]; }
    void Put(int row, int col, uint8_t ch, uint8_t attr) {
        video[size_t(row * 80 + col) * 2] = ch;
        video[size_t(row * 80 + col) * 2 + 1] = attr;
    }
};

// The colour of a PC text colour 0-15, as 0xRRGGBB (the VGA's: colour 6 is
// brown, not dark yellow).
uint32_t PcColour(int index);

// How an attribute byte shows. Colour: foreground bits 0-3, background bits
// 4-6, bit 7 blink. Monochrome, as the monochrome adapter shows it: bit 3
// bright, background 7 with foreground 0 reverse video, foreground 1
// underlined, black on black no character at all; grey and white from the
// same palette.
struct CellLook {
    uint32_t fg = 0;
    uint32_t bg = 0;
    bool underline = false;
    bool blink = false;
    bool hidden = false;
};
CellLook LookOf(uint8_t attr, bool mono);

// The SVG document of the screen: one rectangle per run of cells with the
// same background, one text per run of characters with the same attribute,
// and the cursor when its shape shows it. Blinking characters are drawn
// steady, and the title says so when the screen has any.
std::string RenderSvg(const ScreenImage& screen, const std::string& title);

}  // namespace wm::screenshots
