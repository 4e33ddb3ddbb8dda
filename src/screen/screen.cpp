// The screen writer and the console kit's start-up, attribute, output and
// clearing, on the PC's video memory and BIOS cursor.
#include "screen/screen.h"

#include "pc/pc.h"
#include "screen/cells.h"

namespace wm {

bool MonoDisplay = false;
uint16_t VideoSegment = kColourSegment;

KitWindow ConsoleWindow = {1, 1, kScreenCols, kScreenRows};
uint8_t ConsoleAttr = 7;
uint8_t ConsoleDisplayKind = kDisplayColour;
uint8_t ConsoleVideoMode = kModeColour80;

namespace {

constexpr int32_t kCells = kScreenRows * kScreenCols;

uint16_t gKitSegment = kColourSegment;

// A cell as the page holds it: the character, then its attribute.
uint16_t CellWord(uint8_t ch, uint8_t attr) { return uint16_t(ch | (attr << 8)); }

// The byte offset of a kit cell (kit coordinates) in the kit's page.
uint16_t KitCell(uint8_t x, uint8_t y) { return uint16_t(2 * CellIndex(y - 1, x - 1)); }

void BlankKitRow(uint8_t y) {
    Pc& pc = ThePc();
    for (uint8_t x = ConsoleWindow.x1; x <= ConsoleWindow.x2; ++x)
        pc.PokeWord(gKitSegment, KitCell(x, y), CellWord(' ', ConsoleAttr));
}

void SetCursorShape(uint16_t colourShape, uint16_t monoShape) {
    ThePc().BiosSetCursorShape(MonoDisplay ? monoShape : colourShape);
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

}  // namespace

// ---- Cells ---------------------------------------------------------------------

void StoreCells(uint16_t segment, int32_t index, const uint8_t* chars, int32_t count,
                uint8_t attr) {
    Pc& pc = ThePc();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = index + i;
        if (at >= 0 && at < kCells) pc.PokeWord(segment, uint16_t(2 * at), CellWord(chars[i], attr));
    }
}

void StoreAttrs(uint16_t segment, int32_t index, int32_t count, uint8_t attr) {
    Pc& pc = ThePc();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = index + i;
        if (at >= 0 && at < kCells) pc.PokeByte(segment, uint16_t(2 * at + 1), attr);
    }
}

uint8_t LoadChar(uint16_t segment, int32_t index) {
    return index >= 0 && index < kCells ? ThePc().PeekByte(segment, uint16_t(2 * index)) : uint8_t(' ');
}

uint16_t KitSegment() { return gKitSegment; }

void ScrollWindowUpFrom(uint8_t y) {
    const KitWindow& w = ConsoleWindow;
    Pc& pc = ThePc();
    for (uint8_t row = y; row < w.y2; ++row)
        for (uint8_t x = w.x1; x <= w.x2; ++x)
            pc.PokeWord(gKitSegment, KitCell(x, row), pc.PeekWord(gKitSegment, KitCell(x, uint8_t(row + 1))));
    BlankKitRow(w.y2);
}

// ---- Screen writer -------------------------------------------------------------

void DetectDisplay() {
    MonoDisplay = (ThePc().BiosEquipment() & kEquipVideoBits) == kEquipMono80;
    VideoSegment = MonoDisplay ? kMonoSegment : kColourSegment;
}

void ShowCursor() { SetCursorShape(kCursorColourShown, kCursorMonoShown); }
void HideCursor() { SetCursorShape(kCursorColourHidden, kCursorMonoHidden); }

uint8_t MapAttr(uint8_t attrCode) {
    switch (attrCode) {
        case kAttrText: return MonoDisplay ? 7 : 3;
        case kAttrBright: return MonoDisplay ? 15 : 14;
        case kAttrField: return 112;
        default: return attrCode;
    }
}

void WriteAt(const Text& text, uint8_t row, uint8_t col, uint8_t attrCode) {
    StoreCells(VideoSegment, CellIndex(row, col), text.ch, text.len, MapAttr(attrCode));
}

void WriteAt(const char* text, uint8_t row, uint8_t col, uint8_t attrCode) {
    StoreCells(VideoSegment, CellIndex(row, col), reinterpret_cast<const uint8_t*>(text),
               int32_t(CStrLen(text)), MapAttr(attrCode));
}

void PutCell(uint8_t ch, uint8_t row, uint8_t col, uint8_t attrCode) {
    StoreCells(VideoSegment, CellIndex(row, col), &ch, 1, MapAttr(attrCode));
}

uint8_t ReadCharAt(uint16_t row, uint16_t col) {
    return LoadChar(VideoSegment, CellIndex(row, col));
}

void PaintAttr(uint8_t count, uint8_t row, uint8_t col, uint8_t attrCode) {
    StoreAttrs(VideoSegment, CellIndex(row, col), count, MapAttr(attrCode));
}

// ---- Console kit -----------------------------------------------------------------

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

// Kept on the screen whatever the BIOS reports, as every cell the kit
// touches is addressed from it.
void KitCursor(uint8_t& x, uint8_t& y) {
    uint8_t row = 0, col = 0;
    ThePc().BiosGetCursorPos(row, col);
    x = uint8_t((col < kScreenCols ? col : kScreenCols - 1) + 1);
    y = uint8_t((row < kScreenRows ? row : kScreenRows - 1) + 1);
}

void KitMoveCursor(uint8_t x, uint8_t y) { ThePc().BiosSetCursorPos(uint8_t(y - 1), uint8_t(x - 1)); }

}  // namespace wm
