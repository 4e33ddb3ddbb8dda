// The register image of one software interrupt, as start.S loads it before
// the INT instruction and stores it after.
#pragma once

#include <stdint.h>

namespace wm::dos {

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = 0;  // after the call

    bool Carry() const { return (flags & 0x0001) != 0; }
    bool Zero() const { return (flags & 0x0040) != 0; }
};
static_assert(sizeof(Regs) == 18, "start.S addresses the fields by offset");

}  // namespace wm::dos

extern "C" {
void DosInt21(wm::dos::Regs* r);
void BiosInt10(wm::dos::Regs* r);
void BiosInt11(wm::dos::Regs* r);
void BiosInt16(wm::dos::Regs* r);
// 4B00h with DS:DX = path and ES:BX = the parameter block, both near; AX,
// with bit 16 set when DOS reported failure.
uint32_t DosExecCall(const char* path, void* paramBlock);
// The PSP's segment, stored by the start-up code.
extern uint16_t DosPspSegment;
}
