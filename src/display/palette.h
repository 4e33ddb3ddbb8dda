// The PC palette: the sixteen colours of an attribute byte as the VGA's text
// modes show them (brown, not dark yellow). The host PC's terminal and the
// screen pictures draw with the same colours.
#pragma once

#include <stdint.h>

namespace wm {

// Red, green and blue of colour 0-15.
extern const uint8_t kPcPalette[16][3];

// The colour as 0xRRGGBB (the index taken modulo 16).
uint32_t PcColourRgb(unsigned index);

}  // namespace wm
