// Drawings: the frames, the boxed message, the key-help line, the titled
// frame, and the raw and highlighted writes they are made of.
#pragma once

#include "base/text.h"

namespace wm {

// ---- Screen writer coordinates, from 0 -------------------------------------------
void BoxedMessage(const Text& text, uint16_t row, uint16_t col);
void FrameBox(uint16_t row, uint8_t col, int16_t lines, uint8_t width);
void KeyHelpLine(const Text& text);
void KeyHelpLine(const char* text);

// ---- Kit coordinates, from 1, on the kit's page ------------------------------------
void WriteRawAt(const Text& text, uint8_t row, uint8_t col, uint8_t attr);
void WriteHighlighted(const Text& text, uint8_t row, uint8_t col, const uint8_t* attrs,
                      uint8_t attrCount);
void DrawTitledFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t frameAttr,
                     uint8_t titleAttr, const Text& title);

}  // namespace wm
