// STUB: replaced by the screen writer and console kit.
#include "screen/screen.h"
namespace wm {
bool MonoDisplay = false;
uint16_t VideoSegment = 0xB800;
KitWindow ConsoleWindow = {1, 1, 80, 25};
uint8_t ConsoleAttr = 7, ConsoleDisplayKind = 3, ConsoleVideoMode = 3;
void DetectDisplay() {}
void ShowCursor() {}
void HideCursor() {}
uint8_t MapAttr(uint8_t a) { return a; }
void WriteAt(const Text&, uint8_t, uint8_t, uint8_t) {}
void WriteAt(const char*, uint8_t, uint8_t, uint8_t) {}
void PutCell(uint8_t, uint8_t, uint8_t, uint8_t) {}
uint8_t ReadCharAt(uint16_t, uint16_t) { return ' '; }
void PaintAttr(uint8_t, uint8_t, uint8_t, uint8_t) {}
void ConsoleStartup() {}
void ConsoleOutput(const Text&) {}
void ConsoleOutput(const char*) {}
void ConsoleChar(uint8_t) {}
void ConsoleLineEnd() {}
void ClearTextWindow() {}
void KitCursor(uint8_t& x, uint8_t& y) { x = y = 1; }
void KitMoveCursor(uint8_t, uint8_t) {}
}
