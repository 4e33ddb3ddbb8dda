// Text fitting: case, trailing blanks, repeats, padding and centring.
#pragma once

#include "base/text.h"

namespace wm {

// Blank or underscore: what TrimTrailing drops, and the free cell that
// insert typing may push out of a field.
inline bool IsFieldFiller(uint8_t ch) { return ch == ' ' || ch == '_'; }
Text UpperCopy(const Text& text);
Text TrimTrailing(const Text& text);
Text RepeatChar(uint8_t ch, uint8_t count);
Text PadCut(const Text& text, uint16_t width);
Text CentreText(const Text& text);

}  // namespace wm
