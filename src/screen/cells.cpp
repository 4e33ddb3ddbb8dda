// Cell access on the PC's video memory, within the page.
#include "screen/cells.h"

#include "pc/machine.h"
#include "pc/pc.h"

namespace wm {

namespace {

constexpr int32_t kCells = kScreenRows * kScreenCols;

}  // namespace

void StoreCells(uint16_t segment, int32_t index, const uint8_t* chars, int32_t count,
                uint8_t attr) {
    Pc& pc = ThePc();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = index + i;
        if (at >= 0 && at < kCells) pc.PokeWord(segment, uint16_t(2 * at), CellWord(chars[i], attr));
    }
}

void StoreAttrs(uint16_t segment, int32_t index, int32_t count, uint8_t attr) {
    Pc& pc = ThePc();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = index + i;
        if (at >= 0 && at < kCells) pc.PokeByte(segment, uint16_t(2 * at + 1), attr);
    }
}

uint8_t LoadChar(uint16_t segment, int32_t index) {
    return index >= 0 && index < kCells ? ThePc().PeekByte(segment, uint16_t(2 * index)) : uint8_t(' ');
}

}  // namespace wm
