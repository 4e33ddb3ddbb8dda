// The console kit on the PC's video memory, BIOS cursor and keyboard ring.
// Sections: start-up and output; window and cursor; colours and border; keys.
#include "screen/console.h"

#include "pc/keyboard.h"
#include "pc/pc.h"
#include "screen/cells.h"

namespace wm {

KitWindow ConsoleWindow = {1, 1, kScreenCols, kScreenRows};
uint8_t ConsoleAttr = 7;
uint8_t ConsoleDisplayKind = kDisplayColour;
uint8_t ConsoleVideoMode = kModeColour80;

namespace {

uint16_t gKitSegment = kColourSegment;

// The byte offset of a kit cell (kit coordinates) in the kit's page.
uint16_t KitCell(uint8_t x, uint8_t y) { return uint16_t(2 * CellIndex(y - 1, x - 1)); }

void BlankKitRow(uint8_t y) {
    Pc& pc = ThePc();
    for (uint8_t x = ConsoleWindow.x1; x <= ConsoleWindow.x2; ++x)
        pc.PokeWord(gKitSegment, KitCell(x, y), CellWord(' ', ConsoleAttr));
}

// Removes window row y (kit row) inside the window's columns: the rows below
// move up one and the window's last row becomes blanks in ConsoleAttr.
void ScrollWindowUpFrom(uint8_t y) {
    const KitWindow& w = ConsoleWindow;
    Pc& pc = ThePc();
    for (uint8_t row = y; row < w.y2; ++row)
        for (uint8_t x = w.x1; x <= w.x2; ++x)
            pc.PokeWord(gKitSegment, KitCell(x, row), pc.PeekWord(gKitSegment, KitCell(x, uint8_t(row + 1))));
    BlankKitRow(w.y2);
}

// The kit's cursor, held in kit coordinates while one output call runs.
struct KitPos {
    uint8_t x, y;
};

void LineFeed(KitPos& p) {
    if (p.y >= ConsoleWindow.y2) {
        ScrollWindowUpFrom(ConsoleWindow.y1);
        p.y = ConsoleWindow.y2;
    } else {
        ++p.y;
    }
}

// Writes as the BIOS teletype does: the cursor wraps as soon as the window's
// last column has been written, so a full-width line ends on the next row.
// Only 7, 10 and 13 act; every other control character shows as its code
// page 437 glyph, because the installer never sends one to be obeyed. The
// cursor may stand outside the window: the kit writes where it stands and
// wraps and scrolls only at the window's right and bottom edges.
void KitWrite(const uint8_t* chars, size_t count) {
    KitPos p;
    KitCursor(p.x, p.y);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t ch = chars[i];
        if (ch == 7) {
            ThePc().BiosTeletype(7);
        } else if (ch == 13) {
            p.x = ConsoleWindow.x1;
        } else if (ch == 10) {
            LineFeed(p);
        } else {
            ThePc().PokeWord(gKitSegment, KitCell(p.x, p.y), CellWord(ch, ConsoleAttr));
            if (p.x >= ConsoleWindow.x2) {
                p.x = ConsoleWindow.x1;
                LineFeed(p);
            } else {
                ++p.x;
            }
        }
    }
    KitMoveCursor(p.x, p.y);
}

// The black-and-white CGA modes and the monochrome adapter's mode.
bool MonochromeMode() {
    return ConsoleVideoMode == kModeBw40 || ConsoleVideoMode == kModeBw80 || ConsoleVideoMode == kModeMono;
}

}  // namespace

uint16_t KitSegment() { return gKitSegment; }

// ---- Start-up and output ---------------------------------------------------------

void ConsoleStartup() {
    ConsoleVideoMode = ThePc().BiosVideoMode();
    const bool mono = ConsoleVideoMode == kModeMono;
    ConsoleDisplayKind = mono ? kDisplayMono : kDisplayColour;
    gKitSegment = mono ? kMonoSegment : kColourSegment;
    ConsoleWindow = KitWindow{1, 1, kScreenCols, kScreenRows};
    KitPos p;
    KitCursor(p.x, p.y);
    ConsoleAttr = ThePc().PeekByte(gKitSegment, uint16_t(KitCell(p.x, p.y) + 1)) & 0x7F;
}

void ConsoleOutput(const Text& text) { KitWrite(text.ch, text.len); }

void ConsoleOutput(const char* text) {
    KitWrite(reinterpret_cast<const uint8_t*>(text), CStrLen(text));
}

void ConsoleChar(uint8_t ch) { KitWrite(&ch, 1); }

void ConsoleLineEnd() {
    const uint8_t crLf[2] = {13, 10};
    KitWrite(crLf, 2);
}

void ClearTextWindow() {
    for (uint8_t y = ConsoleWindow.y1; y <= ConsoleWindow.y2; ++y) BlankKitRow(y);
    KitMoveCursor(ConsoleWindow.x1, ConsoleWindow.y1);
}

// ---- Window and cursor -----------------------------------------------------------

// Kept on the screen whatever the BIOS reports, as every cell the kit
// touches is addressed from it.
void KitCursor(uint8_t& x, uint8_t& y) {
    uint8_t row = 0, col = 0;
    ThePc().BiosGetCursorPos(row, col);
    x = uint8_t((col < kScreenCols ? col : kScreenCols - 1) + 1);
    y = uint8_t((row < kScreenRows ? row : kScreenRows - 1) + 1);
}

void KitMoveCursor(uint8_t x, uint8_t y) { ThePc().BiosSetCursorPos(uint8_t(y - 1), uint8_t(x - 1)); }

void SetTextWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > kScreenCols || y2 > kScreenRows) return;
    ConsoleWindow = KitWindow{x1, y1, x2, y2};
    KitMoveCursor(x1, y1);
}

void PlaceCursor(uint8_t x, uint8_t y) {
    if (x < 1 || y < 1) return;
    const int32_t sx = ConsoleWindow.x1 + x - 1;
    const int32_t sy = ConsoleWindow.y1 + y - 1;
    if (sx > ConsoleWindow.x2 || sy > ConsoleWindow.y2) return;
    KitMoveCursor(uint8_t(sx), uint8_t(sy));
}

// Positions off the screen are ignored like those outside a window: the
// BIOS would take them and leave the cursor nowhere the kit can write.
void PlaceCursorAbsolute(uint8_t x, uint8_t y) {
    if (x < 1 || y < 1 || x > kScreenCols || y > kScreenRows) return;
    KitMoveCursor(x, y);
}

// With the cursor outside the window there is no window row to remove.
void DeleteWindowLine() {
    uint8_t x = 0, y = 0;
    KitCursor(x, y);
    if (y < ConsoleWindow.y1 || y > ConsoleWindow.y2) return;
    ScrollWindowUpFrom(y);
}

// ---- Colours and border ----------------------------------------------------------

// On the monochrome and black-and-white modes a background makes reverse
// video (black on grey), a bright foreground bright white, any other lit
// foreground normal white; black stays black and blink is kept. So 14 and
// 15 give 15, 112 and 71h give 112, 7 stays 7.
uint8_t AdaptColour(uint8_t attr) {
    if (!MonochromeMode()) return attr;
    const uint8_t blink = attr & 0x80;
    if ((attr & 0x70) != 0) return uint8_t(blink | 0x70);
    const uint8_t fg = attr & 0x0F;
    if (fg == 0) return blink;
    return uint8_t(blink | (fg >= 8 ? 15 : 7));
}

// Only the four colour bits are taken; the kit's blink is its own matter.
void SetTextForeground(uint8_t colour) {
    ConsoleAttr = uint8_t((ConsoleAttr & 0x70) | (colour & 0x0F));
}

void SetScreenBorder(uint8_t attr) {
    if (ConsoleDisplayKind == kDisplayMono || ConsoleVideoMode > kModeColour80) return;
    ThePc().BiosSetBorder(uint8_t((attr >> 4) & 0x07));
}

// ---- Keys ------------------------------------------------------------------------

// A 0000h key (Ctrl+Break's) at the ring's head is dropped: it is no key.
// A head outside the ring is left alone, as every store through it would be.
bool KeyWaiting() {
    Pc& pc = ThePc();
    while (pc.BiosKeyWaiting()) {
        const uint16_t head = pc.PeekWord(kBdaSegment, kBdaKeyHead);
        if (!IsKeySlot(head) || head == pc.PeekWord(kBdaSegment, kBdaKeyTail) || pc.PeekWord(kBdaSegment, head) != 0)
            return true;
        pc.PokeWord(kBdaSegment, kBdaKeyHead, NextKeySlot(head));
    }
    return false;
}

// A corrupt ring (a head or tail word outside it) would make the stores land
// elsewhere in memory, so then nothing is queued.
void PushKeys(const Text& text, bool dropWaiting) {
    const BdaOfPc bda{ThePc()};
    if (!KeyRingIntact(bda)) return;
    // One word written: a key the keyboard adds meanwhile is kept or lost, never half-taken.
    if (dropWaiting) bda.SetWord(kBdaKeyHead, bda.Word(kBdaKeyTail));
    const uint8_t count = text.len < 16 ? text.len : 16;
    for (uint8_t i = 0; i < count; ++i) KeyRingPush(bda, RingKey{text.ch[i], 0});  // full: the key is lost
}

}  // namespace wm
