// Drawings: the frames, the boxed message, the key-help line, the titled
// frame, and the raw and highlighted writes.
#include "screen/drawing.h"

#include "screen/cells.h"
#include "screen/console.h"
#include "screen/text_fit.h"
#include "screen/writer.h"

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

}  // namespace

// ---- Screen writer coordinates ---------------------------------------------------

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

// ---- Kit coordinates ---------------------------------------------------------------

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

}  // namespace wm
