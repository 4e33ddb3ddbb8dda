// STUB: replaced by key input and the field editor.
#include "screen/keys.h"
namespace wm {
uint8_t ReadKeyCode() { return 27; }
bool IsFieldExitKey(uint8_t) { return true; }
void DiscardWaitingKeys() {}
void EditField(Text&, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t& lastKey) { lastKey = 27; }
}
