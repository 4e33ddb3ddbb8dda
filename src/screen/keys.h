// Key input and the single-line field editor.
#pragma once

#include "base/text.h"

namespace wm {

// KeyCodes the installer tests.
enum : uint8_t {
    kKeyCtrlC = 3,
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyCtrlN = 14,
    kKeyCtrlY = 25,
    kKeyCtrlZ = 26,
    kKeyEsc = 27,
    kKeyF1 = 187,
    kKeyF10 = 196,
    kKeyHome = 199,
    kKeyUp = 200,
    kKeyPgUp = 201,
    kKeyLeft = 203,
    kKeyRight = 205,
    kKeyEnd = 207,
    kKeyDown = 208,
    kKeyPgDn = 209,
    kKeyIns = 210,
    kKeyDel = 211,
};

uint8_t ReadKeyCode();
bool IsFieldExitKey(uint8_t key);
// Reads and drops every key already waiting.
void DiscardWaitingKeys();
void EditField(Text& buffer, uint8_t width, uint8_t row, uint8_t col, uint8_t exitAttr,
               uint8_t& lastKey);

}  // namespace wm
