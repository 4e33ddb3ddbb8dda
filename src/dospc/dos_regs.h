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

// What DosCall21 and BiosCall10 give back.
inline uint16_t AxOf(uint64_t reply) { return uint16_t(reply); }
inline uint16_t DxOf(uint64_t reply) { return uint16_t(reply >> 16); }
inline bool CarryOf(uint64_t reply) { return ((reply >> 32) & 1) != 0; }
inline uint16_t BxOf(uint64_t reply) { return uint16_t(reply >> 48); }
// AX, or the DOS error code negated when the carry flag is set.
inline int32_t ValueOf(uint64_t reply) { return CarryOf(reply) ? -int32_t(AxOf(reply)) : int32_t(AxOf(reply)); }
// 0, or the DOS error code negated.
inline int16_t StatusOf(uint64_t reply) { return CarryOf(reply) ? int16_t(-int16_t(AxOf(reply))) : int16_t(0); }

}  // namespace wm::dos

extern "C" {
// INT 21h, 10h or 2Fh with AX, BX, CX, DX (DS = ES = the data segment):
// DX:AX in bits 0-31, the flags in bits 32-47, BX in bits 48-63.
uint64_t DosCall21(uint32_t ax, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0);
uint64_t BiosCall10(uint32_t ax, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0);
uint64_t MultiplexCall2F(uint32_t ax, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0);
void DosInt21(wm::dos::Regs* r);
void BiosInt10(wm::dos::Regs* r);
void BiosInt11(wm::dos::Regs* r);
void BiosInt16(wm::dos::Regs* r);
// Puts back the INT 1Bh the program found (start.S set its own).
void DosRestoreBreakVector();
// Every interrupt the stubs above make, counted.
extern uint32_t DosServices;
// 4B00h with DS:DX = path and ES:BX = the parameter block, both near; AX,
// with bit 16 set when DOS reported failure.
uint32_t DosExecCall(const char* path, void* paramBlock);
// The PSP's segment, stored by the start-up code.
extern uint16_t DosPspSegment;
}
