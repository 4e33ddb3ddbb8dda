// The single-line field editor.
#pragma once

#include "base/text.h"

namespace wm {

// Edits the field of width cells at row and col (screen writer coordinates)
// until an exit key; buffer holds the field's text on return, lastKey the
// exit key, and the field takes exitAttr.
void EditField(Text& buffer, uint8_t width, uint8_t row, uint8_t col, uint8_t exitAttr,
               uint8_t& lastKey);

}  // namespace wm
