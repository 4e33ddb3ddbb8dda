#include "pc/keyboard.h"

namespace wm {

namespace {
constexpr int kSlots = (kBdaKeyRingEnd - kBdaKeyRingStart) / 2;
}  // namespace

bool KeyRingIntact(const uint8_t* bda) {
    return IsKeySlot(GetLe16(bda + kBdaKeyHead)) && IsKeySlot(GetLe16(bda + kBdaKeyTail));
}

void ResetKeyRing(uint8_t* bda) {
    PutLe16(bda + kBdaKeyHead, kBdaKeyRingStart);
    PutLe16(bda + kBdaKeyTail, kBdaKeyRingStart);
}

int KeyRingCount(const uint8_t* bda) {
    const int head = GetLe16(bda + kBdaKeyHead), tail = GetLe16(bda + kBdaKeyTail);
    return ((tail - head) / 2 + kSlots) % kSlots;
}

bool KeyRingPush(uint8_t* bda, RingKey key) {
    const uint16_t tail = GetLe16(bda + kBdaKeyTail);
    const uint16_t next = NextKeySlot(tail);
    if (next == GetLe16(bda + kBdaKeyHead)) return false;
    bda[tail] = key.ch;
    bda[tail + 1] = key.scan;
    PutLe16(bda + kBdaKeyTail, next);
    return true;
}

bool KeyRingPop(uint8_t* bda, RingKey& key) {
    const uint16_t head = GetLe16(bda + kBdaKeyHead);
    if (head == GetLe16(bda + kBdaKeyTail)) return false;
    key = RingKey{bda[head], bda[head + 1]};
    PutLe16(bda + kBdaKeyHead, NextKeySlot(head));
    return true;
}

}  // namespace wm
