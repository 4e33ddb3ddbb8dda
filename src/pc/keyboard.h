// The keyboard as every PC has it: the scan codes, and the BIOS keyboard
// ring in the data area (head 1Ah, tail 1Ch, 16 two-byte slots 1Eh..3Dh, at
// most 15 keys). The ring's rules are here once; what to do with a corrupt
// ring (a head or tail word outside the slots) is each caller's own policy.
#pragma once

#include "pc/pc.h"

namespace wm {

// Scan codes of the keys the installer and the PCs name.
enum : uint8_t {
    kScanCtrlAt = 3,
    kScanShiftTab = 15,
    kScanF1 = 59,
    kScanF10 = 68,
    kScanHome = 71,
    kScanUp = 72,
    kScanPgUp = 73,
    kScanLeft = 75,
    kScanRight = 77,
    kScanEnd = 79,
    kScanDown = 80,
    kScanPgDn = 81,
    kScanIns = 82,
    kScanDel = 83,
    kScanShiftF1 = 84,
    kScanCtrlF1 = 94,
    kScanAltF1 = 104,
    kScanF11 = 133,
    kScanShiftF11 = 135,
    kScanCtrlF11 = 137,
    kScanAltF11 = 139,
};

// One keystroke as the ring holds it: a character with scan code 0, or an
// extended key (character 0 and its scan code).
struct RingKey {
    uint8_t ch = 0;
    uint8_t scan = 0;
};

constexpr int kRingKeys = 15;  // one slot always stays free

// A head or tail word names a slot of the ring; advancing past the last slot
// goes back to the first.
constexpr bool IsKeySlot(uint16_t offset) {
    return offset >= kBdaKeyRingStart && offset < kBdaKeyRingEnd && (offset - kBdaKeyRingStart) % 2 == 0;
}
constexpr uint16_t NextKeySlot(uint16_t offset) {
    return offset + 2 >= kBdaKeyRingEnd ? uint16_t(kBdaKeyRingStart) : uint16_t(offset + 2);
}

// The ring's rules work on a view of the data area: plain memory (what a
// host or simulated PC keeps as its BIOS data area) or the machine's own,
// reached through the PC (on DOS it lies outside the program's data
// segment). A view gives Byte/SetByte and Word/SetWord at an offset.
struct BdaMemory {
    uint8_t* bytes;
    uint8_t Byte(uint16_t at) const { return bytes[at]; }
    void SetByte(uint16_t at, uint8_t v) const { bytes[at] = v; }
    uint16_t Word(uint16_t at) const { return GetLe16(bytes + at); }
    void SetWord(uint16_t at, uint16_t v) const { PutLe16(bytes + at, v); }
};
struct BdaOfPc {
    Pc& pc;
    uint8_t Byte(uint16_t at) const { return pc.PeekByte(kBdaSegment, at); }
    void SetByte(uint16_t at, uint8_t v) const { pc.PokeByte(kBdaSegment, at, v); }
    uint16_t Word(uint16_t at) const { return pc.PeekWord(kBdaSegment, at); }
    void SetWord(uint16_t at, uint16_t v) const { pc.PokeWord(kBdaSegment, at, v); }
};

// True when head and tail both name slots. The operations below need an
// intact ring: a corrupt one would index past the data area.
template <class Bda>
bool KeyRingIntact(const Bda& bda) {
    return IsKeySlot(bda.Word(kBdaKeyHead)) && IsKeySlot(bda.Word(kBdaKeyTail));
}

// An empty ring, head and tail at the first slot.
template <class Bda>
void ResetKeyRing(const Bda& bda) {
    bda.SetWord(kBdaKeyHead, kBdaKeyRingStart);
    bda.SetWord(kBdaKeyTail, kBdaKeyRingStart);
}

template <class Bda>
int KeyRingCount(const Bda& bda) {
    constexpr int kSlots = (kBdaKeyRingEnd - kBdaKeyRingStart) / 2;
    const int head = bda.Word(kBdaKeyHead), tail = bda.Word(kBdaKeyTail);
    return ((tail - head) / 2 + kSlots) % kSlots;
}

// False when full: the key is lost.
template <class Bda>
bool KeyRingPush(const Bda& bda, RingKey key) {
    const uint16_t tail = bda.Word(kBdaKeyTail);
    const uint16_t next = NextKeySlot(tail);
    if (next == bda.Word(kBdaKeyHead)) return false;
    bda.SetByte(tail, key.ch);
    bda.SetByte(uint16_t(tail + 1), key.scan);
    bda.SetWord(kBdaKeyTail, next);
    return true;
}

// False when empty.
template <class Bda>
bool KeyRingPop(const Bda& bda, RingKey& key) {
    const uint16_t head = bda.Word(kBdaKeyHead);
    if (head == bda.Word(kBdaKeyTail)) return false;
    key = RingKey{bda.Byte(head), bda.Byte(uint16_t(head + 1))};
    bda.SetWord(kBdaKeyHead, NextKeySlot(head));
    return true;
}

}  // namespace wm
