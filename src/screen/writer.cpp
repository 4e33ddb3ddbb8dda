// The screen writer, on the PC's video memory and BIOS cursor shape.
#include "screen/writer.h"

#include "pc/pc.h"
#include "screen/cells.h"
#include "screen/console.h"

namespace wm {

bool MonoDisplay = false;
uint16_t VideoSegment = kColourSegment;

namespace {

void SetCursorShape(uint16_t colourShape, uint16_t monoShape) {
    ThePc().BiosSetCursorShape(MonoDisplay ? monoShape : colourShape);
}

}  // namespace

// Every screen is drawn as 80 x 25 cells: any other mode (40 columns,
// graphics) is set to the adapter's 80 x 25 text mode first, and the kit
// starts again on the cleared page.
void DetectDisplay() {
    Pc& pc = ThePc();
    MonoDisplay = (pc.BiosEquipment() & kEquipVideoBits) == kEquipMono80;
    VideoSegment = MonoDisplay ? kMonoSegment : kColourSegment;
    if (IsTextMode80x25(pc.BiosVideoMode())) return;
    pc.BiosSetVideoMode(MonoDisplay ? kModeMono : kModeColour80);
    ConsoleStartup();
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

}  // namespace wm
