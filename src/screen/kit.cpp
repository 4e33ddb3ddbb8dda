// Frames, the boxed message, the key-help line, the text operations, and the
// console kit's window, cursor, line deletion, raw and highlighted writes,
// titled frame, colours, key test and keyboard-buffer stuffing.
#include "screen/kit.h"

#include "pc/keyboard.h"
#include "pc/pc.h"
#include "screen/cells.h"
#include "screen/screen.h"

namespace wm {

namespace {

// Code page 437 single-line box characters.
constexpr uint8_t kTopLeft = 218, kHoriz = 196, kTopRight = 191;
constexpr uint8_t kVert = 179, kBottomLeft = 192, kBottomRight = 217;
// The titled frame: double horizontal lines, single vertical lines.
constexpr uint8_t kTitledTopLeft = 213, kDoubleHoriz = 205, kTitledTopRight = 184;
constexpr uint8_t kTitledBottomLeft = 212, kTitledBottomRight = 190;

constexpr uint8_t kHelpWidth = 68;
constexpr uint8_t kHelpAttrs[2] = {3, 14};
constexpr uint8_t kHelpFillAttr = 7;

// One row of a frame: left, count times fill, right, from a linear cell.
// Counts run to 257 (a 255-wide interior plus its two sides), more than a
// Text holds, so the cells are stored one by one.
void FrameRow(uint16_t segment, int32_t index, uint8_t left, uint8_t fill, int32_t count,
              uint8_t right, uint8_t attr) {
    StoreCells(segment, index, &left, 1, attr);
    for (int32_t i = 1; i <= count; ++i) StoreCells(segment, index + i, &fill, 1, attr);
    StoreCells(segment, index + count + 1, &right, 1, attr);
}

// Screen-writer frame rows, rows and columns from 0, AttrCode 131.
void BoxRow(int32_t row, int32_t col, uint8_t left, uint8_t fill, int32_t count, uint8_t right) {
    FrameRow(VideoSegment, CellIndex(row, col), left, fill, count, right, MapAttr(kAttrText));
}

// Kit coordinates (from 1) as a linear cell; row or column 0 is off the page.
int32_t KitIndex(uint8_t row, uint8_t col) { return CellIndex(row - 1, col - 1); }

// The black-and-white CGA modes and the monochrome adapter's mode.
bool MonochromeMode() {
    return ConsoleVideoMode == kModeBw40 || ConsoleVideoMode == kModeBw80 || ConsoleVideoMode == kModeMono;
}

}  // namespace

// ---- Drawings ----------------------------------------------------------------------

void BoxedMessage(const Text& text, uint16_t row, uint16_t col) {
    const int32_t inner = text.len + 2;
    BoxRow(row, col, kTopLeft, kHoriz, inner, kTopRight);
    BoxRow(row + 1, col, kVert, ' ', inner, kVert);
    BoxRow(row + 2, col, kBottomLeft, kHoriz, inner, kBottomRight);
    StoreCells(VideoSegment, CellIndex(row + 1, col + 2), text.ch, text.len,
               MapAttr(kAttrBright));
}

void FrameBox(uint16_t row, uint8_t col, int16_t lines, uint8_t width) {
    BoxRow(row, col, kTopLeft, kHoriz, width, kTopRight);
    for (int32_t k = 1; k <= lines; ++k) BoxRow(row + k, col, kVert, ' ', width, kVert);
    BoxRow(row + lines + 1, col, kBottomLeft, kHoriz, width, kBottomRight);
}

void KeyHelpLine(const Text& text) {
    WriteHighlighted(text, 1, 1, kHelpAttrs, 2);
    uint8_t visible = 0;
    for (uint8_t i = 0; i < text.len; ++i)
        if (text.ch[i] != 1) ++visible;
    // A longer text than the line holds leaves no blanks to write, rather
    // than a count that wraps round to nearly the whole byte range.
    const uint8_t blanks = visible < kHelpWidth ? uint8_t(kHelpWidth - visible) : 0;
    WriteRawAt(RepeatChar(' ', blanks), 1, uint8_t(visible + 1), kHelpFillAttr);
}

void KeyHelpLine(const char* text) { KeyHelpLine(MakeText(text)); }

// ---- Text operations ---------------------------------------------------------------

Text UpperCopy(const Text& text) {
    Text r = text;
    for (uint8_t i = 0; i < r.len; ++i)
        if (r.ch[i] >= 'a' && r.ch[i] <= 'z') r.ch[i] = uint8_t(r.ch[i] - 'a' + 'A');
    return r;
}

Text TrimTrailing(const Text& text) {
    uint8_t n = text.len;
    while (n > 0 && IsFieldFiller(text.ch[n - 1])) --n;
    return Left(text, n);
}

Text RepeatChar(uint8_t ch, uint8_t count) {
    Text r;
    FillBytes(r.ch, ch, count);
    r.len = count;
    return r;
}

Text PadCut(const Text& text, uint16_t width) {
    if (text.len >= width) return Left(text, uint8_t(width));
    Text r = text;
    while (r.len < width && r.len < 255) AppendChar(r, ' ');
    return r;
}

Text CentreText(const Text& text) {
    uint8_t n = text.len;
    while (n > 0 && text.ch[n - 1] == ' ') --n;
    const uint8_t trailing = uint8_t(text.len - n);
    const uint8_t before = uint8_t((trailing + 1) / 2);
    Text r = RepeatChar(' ', before);
    Append(r, Left(text, n));
    Append(r, RepeatChar(' ', uint8_t(trailing - before)));
    return r;
}

// ---- Kit operations ------------------------------------------------------------------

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

void WriteRawAt(const Text& text, uint8_t row, uint8_t col, uint8_t attr) {
    StoreCells(KitSegment(), KitIndex(row, col), text.ch, text.len, attr);
}

// Control character k (1 to 3) takes no cell and switches between the first
// attribute and attribute k + 1 of the array; one naming an attribute the
// array lacks switches nothing. Without attributes the cells take ConsoleAttr.
void WriteHighlighted(const Text& text, uint8_t row, uint8_t col, const uint8_t* attrs,
                      uint8_t attrCount) {
    uint8_t current = 0;
    int32_t index = KitIndex(row, col);
    for (uint8_t i = 0; i < text.len; ++i) {
        const uint8_t ch = text.ch[i];
        if (ch >= 1 && ch <= 3) {
            if (ch < attrCount) current = current == ch ? 0 : ch;
            continue;
        }
        const uint8_t attr = attrCount > 0 ? attrs[current] : ConsoleAttr;
        StoreCells(KitSegment(), index++, &ch, 1, attr);
    }
}

// A rectangle less than two cells wide or tall has no frame to draw.
void DrawTitledFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t frameAttr,
                     uint8_t titleAttr, const Text& title) {
    if (x2 <= x1 || y2 <= y1) return;
    const uint16_t seg = KitSegment();
    const int32_t inner = x2 - x1 - 1;
    FrameRow(seg, KitIndex(y1, x1), kTitledTopLeft, kDoubleHoriz, inner, kTitledTopRight,
             frameAttr);
    for (uint8_t y = uint8_t(y1 + 1); y < y2; ++y) {
        StoreCells(seg, KitIndex(y, x1), &kVert, 1, frameAttr);
        StoreCells(seg, KitIndex(y, x2), &kVert, 1, frameAttr);
    }
    FrameRow(seg, KitIndex(y2, x1), kTitledBottomLeft, kDoubleHoriz, inner, kTitledBottomRight,
             frameAttr);
    if (title.len == 0) return;
    const Text shown = Left(title, uint8_t(inner < 255 ? inner : 255));
    const int32_t width = inner + 2;
    StoreCells(seg, KitIndex(y1, x1) + (width - shown.len) / 2, shown.ch, shown.len, titleAttr);
}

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

bool KeyWaiting() { return ThePc().BiosKeyWaiting(); }

// A corrupt ring (a head or tail word outside it) would make the stores land
// elsewhere in memory, so then nothing is queued.
void PushKeys(const Text& text) {
    const BdaOfPc bda{ThePc()};
    if (!KeyRingIntact(bda)) return;
    const uint8_t count = text.len < 16 ? text.len : 16;
    for (uint8_t i = 0; i < count; ++i) KeyRingPush(bda, RingKey{text.ch[i], 0});  // full: the key is lost
}

}  // namespace wm
