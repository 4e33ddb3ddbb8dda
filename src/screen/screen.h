// The screen writer: cells straight into video memory, the colour codes,
// the cursor shapes; and the console kit's start-up, attribute, output and
// clearing. Rows and columns of the screen writer count from 0, row first;
// the kit counts from 1.
#pragma once

#include "base/text.h"
#include "pc/machine.h"

namespace wm {

// ---- Screen writer -----------------------------------------------------------
extern bool MonoDisplay;
extern uint16_t VideoSegment;

void DetectDisplay();
void ShowCursor();
void HideCursor();
uint8_t MapAttr(uint8_t attrCode);
void WriteAt(const Text& text, uint8_t row, uint8_t col, uint8_t attrCode);
void WriteAt(const char* text, uint8_t row, uint8_t col, uint8_t attrCode);
void PutCell(uint8_t ch, uint8_t row, uint8_t col, uint8_t attrCode);
uint8_t ReadCharAt(uint16_t row, uint16_t col);
void PaintAttr(uint8_t count, uint8_t row, uint8_t col, uint8_t attrCode);

// The logical colour codes.
constexpr uint8_t kAttrText = 131;
constexpr uint8_t kAttrBright = 132;
constexpr uint8_t kAttrField = 212;
constexpr uint8_t kAttrPlain = 7;

// ---- Console kit -------------------------------------------------------------
// The kit's window, 1-based inclusive screen corners; the whole screen at start.
struct KitWindow {
    uint8_t x1, y1, x2, y2;
};
extern KitWindow ConsoleWindow;
extern uint8_t ConsoleAttr;
// 0 when the kit found a monochrome adapter (video mode 7).
extern uint8_t ConsoleDisplayKind;
constexpr uint8_t kDisplayMono = 0;    // video mode 7, segment B000h
constexpr uint8_t kDisplayColour = 1;  // every other mode, segment B800h
// The video mode the kit found at start.
extern uint8_t ConsoleVideoMode;

void ConsoleStartup();
// Characters at the kit's cursor in ConsoleAttr: wrap at the window's right
// edge, scroll at its bottom; 13 to the left edge, 10 down a row, 7 the bell.
void ConsoleOutput(const Text& text);
void ConsoleOutput(const char* text);
void ConsoleChar(uint8_t ch);
void ConsoleLineEnd();  // carriage return and line feed
void ClearTextWindow();

// The kit's cursor is the hardware cursor; screen coordinates from 1.
void KitCursor(uint8_t& x, uint8_t& y);
void KitMoveCursor(uint8_t x, uint8_t y);

}  // namespace wm
