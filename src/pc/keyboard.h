// The keyboard as every PC has it: the scan codes, and the BIOS keyboard
// ring in the data area (head 1Ah, tail 1Ch, 16 two-byte slots 1Eh..3Dh, at
// most 15 keys). The ring's rules are here once; what to do with a corrupt
// ring (a head or tail word outside the slots) is each caller's own policy.
#pragma once

#include "pc/machine.h"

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

// True when head and tail both name slots. The operations below need an
// intact ring: a corrupt one would index past the data area.
bool KeyRingIntact(const uint8_t* bda);
// An empty ring, head and tail at the first slot.
void ResetKeyRing(uint8_t* bda);
int KeyRingCount(const uint8_t* bda);
bool KeyRingPush(uint8_t* bda, RingKey key);  // false when full: the key is lost
bool KeyRingPop(uint8_t* bda, RingKey& key);  // false when empty

}  // namespace wm
