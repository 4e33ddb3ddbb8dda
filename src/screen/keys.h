// Key input: the key codes the installer tests, reading one, and the exit
// keys of a field.
#pragma once

#include "base/text.h"
#include "pc/keyboard.h"

namespace wm {

// KeyCodes the installer tests: a character, or an extended key's scan code
// plus 128.
constexpr uint8_t ExtendedKey(uint8_t scan) { return uint8_t(scan + 128); }
enum : uint8_t {
    kKeyCtrlC = 3,
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyCtrlN = 14,
    kKeyCtrlY = 25,
    kKeyCtrlZ = 26,
    kKeyEsc = 27,
    kKeyF1 = ExtendedKey(kScanF1),
    kKeyF10 = ExtendedKey(kScanF10),
    kKeyHome = ExtendedKey(kScanHome),
    kKeyUp = ExtendedKey(kScanUp),
    kKeyPgUp = ExtendedKey(kScanPgUp),
    kKeyLeft = ExtendedKey(kScanLeft),
    kKeyRight = ExtendedKey(kScanRight),
    kKeyEnd = ExtendedKey(kScanEnd),
    kKeyDown = ExtendedKey(kScanDown),
    kKeyPgDn = ExtendedKey(kScanPgDn),
    kKeyIns = ExtendedKey(kScanIns),
    kKeyDel = ExtendedKey(kScanDel),
};

uint8_t ReadKeyCode();

// A keystroke with what ReadKeyCode loses: whether it was a character. On
// DOS a character typed from 80h up (Alt and the keypad) has the KeyCode of
// the extended key of that number, and a field ignores it, as the original
// did; where the PC says such keys are letters (a terminal sends them as
// what they are), a field takes them as typed.
struct TypedKey {
    uint8_t code;    // the KeyCode
    bool character;  // 07h gave it at once (no extended key)
};
TypedKey ReadTypedKey();
bool IsFieldExitKey(uint8_t key);
// Reads and drops every key already waiting.
void DiscardWaitingKeys();

}  // namespace wm
