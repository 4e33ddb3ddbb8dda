// The console kit: start-up, window, attribute and colours, output with wrap
// and scroll, clearing, cursor placement, line deletion, the border, the key
// test and keyboard-buffer stuffing. Kit coordinates count from 1.
#pragma once

#include "base/text.h"
#include "pc/machine.h"

namespace wm {

// The kit's window, 1-based inclusive screen corners; the whole screen at start.
struct KitWindow {
    uint8_t x1, y1, x2, y2;
};
extern KitWindow ConsoleWindow;
extern uint8_t ConsoleAttr;
// 0 when the kit found a monochrome adapter (video mode 7).
extern uint8_t ConsoleDisplayKind;
constexpr uint8_t kDisplayMono = 0;    // video mode 7, segment B000h
constexpr uint8_t kDisplayColour = 1;  // every other mode, segment B800h
// The video mode the kit found at start.
extern uint8_t ConsoleVideoMode;

void ConsoleStartup();
// Characters at the kit's cursor in ConsoleAttr: wrap at the window's right
// edge, scroll at its bottom; 13 to the left edge, 10 down a row, 7 the bell.
void ConsoleOutput(const Text& text);
void ConsoleOutput(const char* text);
void ConsoleChar(uint8_t ch);
void ConsoleLineEnd();  // carriage return and line feed
void ClearTextWindow();

// The kit's cursor is the hardware cursor; screen coordinates from 1.
void KitCursor(uint8_t& x, uint8_t& y);
void KitMoveCursor(uint8_t x, uint8_t y);

void SetTextWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
void PlaceCursor(uint8_t x, uint8_t y);          // relative to the window
void PlaceCursorAbsolute(uint8_t x, uint8_t y);  // screen
void DeleteWindowLine();
uint8_t AdaptColour(uint8_t attr);
void SetTextForeground(uint8_t colour);
void SetScreenBorder(uint8_t attr);
bool KeyWaiting();
// dropWaiting: the keys waiting in the ring are lost first.
void PushKeys(const Text& text, bool dropWaiting = false);

}  // namespace wm
