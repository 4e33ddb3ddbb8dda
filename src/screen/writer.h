// The screen writer: cells straight into video memory, the colour codes,
// the cursor shapes. Rows and columns count from 0, row first.
#pragma once

#include "base/text.h"
#include "pc/machine.h"

namespace wm {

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

}  // namespace wm
