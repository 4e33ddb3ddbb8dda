// Key input through DOS's direct console input.
#include "screen/keys.h"

#include "dos/dos_calls.h"
#include "screen/console.h"

namespace wm {

// 0000h, what Ctrl+Break leaves in the ring, is no key: the wait goes on.
TypedKey ReadTypedKey() {
    for (;;) {
        const uint8_t a = ReadKeyByte();
        if (a != 0) return TypedKey{a, true};
        const uint8_t scan = ReadKeyByte();
        if (scan != 0) return TypedKey{scan < 128 ? ExtendedKey(scan) : uint8_t(0), false};
    }
}

uint8_t ReadKeyCode() { return ReadTypedKey().code; }

bool IsFieldExitKey(uint8_t key) {
    switch (key) {
        case kKeyEnter: case kKeyCtrlN: case kKeyCtrlY: case kKeyEsc:
        case kKeyUp: case kKeyPgUp: case kKeyDown: case kKeyPgDn:
            return true;
        default:
            return key >= kKeyF1 && key <= kKeyF10;
    }
}

void DiscardWaitingKeys() {
    while (KeyWaiting()) ReadKeyCode();
}

}  // namespace wm
