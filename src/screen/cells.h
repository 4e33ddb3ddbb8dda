// Cell access shared by the screen writer, the console kit, the drawings and
// the field editor. Cells are addressed linearly, index = row * 80 + col, so
// a column past 79 runs on into the next row, as the text page lies in
// memory. Cells outside the 2000 of the page are never stored (they would
// land in memory that is not the screen) and read back as blanks.
#pragma once

#include "base/text.h"

namespace wm {

inline int32_t CellIndex(int32_t row, int32_t col) { return row * 80 + col; }

// A cell as the page holds it: the character, then its attribute.
inline uint16_t CellWord(uint8_t ch, uint8_t attr) { return uint16_t(ch | (attr << 8)); }

void StoreCells(uint16_t segment, int32_t index, const uint8_t* chars, int32_t count,
                uint8_t attr);
void StoreAttrs(uint16_t segment, int32_t index, int32_t count, uint8_t attr);
uint8_t LoadChar(uint16_t segment, int32_t index);

// The segment the console kit found at start; it may differ from the screen
// writer's, which comes from the equipment word.
uint16_t KitSegment();

}  // namespace wm
