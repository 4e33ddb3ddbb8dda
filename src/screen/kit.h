// Frames, the key-help line, text fitting, and the console kit's further
// operations.
#pragma once

#include "base/text.h"

namespace wm {

// ---- Drawings (screen writer coordinates, from 0) ------------------------------
void BoxedMessage(const Text& text, uint16_t row, uint16_t col);
void FrameBox(uint16_t row, uint8_t col, int16_t lines, uint8_t width);
void KeyHelpLine(const Text& text);
void KeyHelpLine(const char* text);

// ---- Text operations -------------------------------------------------------------
// Blank or underscore: what TrimTrailing drops, and the free cell that
// insert typing may push out of a field.
inline bool IsFieldFiller(uint8_t ch) { return ch == ' ' || ch == '_'; }
Text UpperCopy(const Text& text);
Text TrimTrailing(const Text& text);
Text RepeatChar(uint8_t ch, uint8_t count);
Text PadCut(const Text& text, uint16_t width);
Text CentreText(const Text& text);

// ---- Kit operations (kit coordinates, from 1) -------------------------------------
void SetTextWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
void PlaceCursor(uint8_t x, uint8_t y);          // relative to the window
void PlaceCursorAbsolute(uint8_t x, uint8_t y);  // screen
void DeleteWindowLine();
void WriteRawAt(const Text& text, uint8_t row, uint8_t col, uint8_t attr);
void WriteHighlighted(const Text& text, uint8_t row, uint8_t col, const uint8_t* attrs,
                      uint8_t attrCount);
void DrawTitledFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t frameAttr,
                     uint8_t titleAttr, const Text& title);
uint8_t AdaptColour(uint8_t attr);
void SetTextForeground(uint8_t colour);
void SetScreenBorder(uint8_t attr);
bool KeyWaiting();
void PushKeys(const Text& text);

}  // namespace wm
