// STUB: replaced by frames, text fitting and the kit operations.
#include "screen/kit.h"
namespace wm {
void BoxedMessage(const Text&, uint16_t, uint16_t) {}
void FrameBox(uint16_t, uint8_t, int16_t, uint8_t) {}
void KeyHelpLine(const Text&) {}
void KeyHelpLine(const char*) {}
Text UpperCopy(const Text& t) { return t; }
Text TrimTrailing(const Text& t) { return t; }
Text RepeatChar(uint8_t, uint8_t) { return Text(); }
Text PadCut(const Text& t, uint16_t) { return t; }
Text CentreText(const Text& t) { return t; }
void SetTextWindow(uint8_t, uint8_t, uint8_t, uint8_t) {}
void PlaceCursor(uint8_t, uint8_t) {}
void PlaceCursorAbsolute(uint8_t, uint8_t) {}
void DeleteWindowLine() {}
void WriteRawAt(const Text&, uint8_t, uint8_t, uint8_t) {}
void WriteHighlighted(const Text&, uint8_t, uint8_t, const uint8_t*, uint8_t) {}
void DrawTitledFrame(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, const Text&) {}
uint8_t AdaptColour(uint8_t a) { return a; }
void SetTextForeground(uint8_t) {}
void SetScreenBorder(uint8_t) {}
bool KeyWaiting() { return false; }
void PushKeys(const Text&) {}
}
