// Machine facts every PC shares: the BIOS data area's layout, the equipment
// word, the video modes, segments and page, the cursor shapes, and how DOS
// numbers handles. The core reads them; each PC keeps them as the BIOS does.
#pragma once

#include "base/bytes.h"

namespace wm {

// ---- The BIOS data area (segment 0040h) ---------------------------------------
enum : uint16_t {
    kBdaSegment = 0x0040,
    kBdaEquipment = 0x10,      // word: the equipment word INT 11h reports
    kBdaKeyHead = 0x1A,        // word: offset of the next key to read
    kBdaKeyTail = 0x1C,        // word: offset of the next free slot
    kBdaKeyRingStart = 0x1E,   // 16 two-byte slots, 001Eh to 003Dh
    kBdaKeyRingEnd = 0x3E,     // one past the last slot
    kBdaVideoMode = 0x49,      // byte: the current video mode
    kBdaColumns = 0x4A,        // word: columns of the text mode
    kBdaCursorCol = 0x50,      // page 0's cursor: column, then row
    kBdaCursorRow = 0x51,
    kBdaCursorShape = 0x60,    // word: end line at 60h, start line at 61h
    kBdaRingStartWord = 0x80,  // word: where the keyboard ring starts
    kBdaRingEndWord = 0x82,    // word: one past its end
    kBdaSize = 0x100,
};

// ---- The equipment word (INT 11h): bits 4-5 give the initial video mode ---------
constexpr uint16_t kEquipVideoBits = 0x0030;
constexpr uint16_t kEquipColour80 = 0x0020;  // 80 x 25 colour
constexpr uint16_t kEquipMono80 = 0x0030;    // 80 x 25 monochrome

// ---- Video modes (INT 10h 0Fh) ------------------------------------------------------
enum : uint8_t {
    kModeBw40 = 0,      // 40 x 25 black and white
    kModeBw80 = 2,      // 80 x 25 black and white
    kModeColour80 = 3,  // 80 x 25 colour
    kModeMono = 7,      // the monochrome adapter
};
// The 80 x 25 text modes the screens are drawn in.
constexpr bool IsTextMode80x25(uint8_t mode) { return mode == kModeBw80 || mode == kModeColour80 || mode == kModeMono; }

// ---- Video memory: 80 x 25 cells of character and attribute bytes, page 0 --------
enum : uint16_t {
    kColourSegment = 0xB800,
    kMonoSegment = 0xB000,
    kScreenRows = 25,
    kScreenCols = 80,
    kVideoBytes = kScreenRows * kScreenCols * 2,
};

// The far block: 2,899 paragraphs, room for the program file's first 46,382
// bytes.
constexpr uint16_t kFarBlockSize = 46384;
constexpr uint16_t kFarBlockParagraphs = (kFarBlockSize + 15) / 16;

// ---- Cursor shapes (INT 10h 01h: start scan line high byte, end line low) ---------
constexpr uint16_t kCursorColourShown = 0x0607;  // what a colour mode set gives
constexpr uint16_t kCursorColourHidden = 0x0900;
constexpr uint16_t kCursorMonoShown = 0x0B0D;    // what the monochrome mode set gives
constexpr uint16_t kCursorMonoHidden = 0x1414;
constexpr uint16_t DefaultCursorShape(bool mono) { return mono ? kCursorMonoShown : kCursorColourShown; }

// Hidden when the start line has bit 5 set (the BIOS's cursor-off bit), the
// start line lies after the end line, or it lies below the character cell
// (14 scan lines on a monochrome display, 16 on colour); visible otherwise.
// So 0607h and 0B0Dh show the cursor, 0900h and 1414h hide it.
constexpr bool CursorShapeVisible(uint16_t shape, bool mono) {
    const unsigned start = shape >> 8, end = shape & 0x1F;
    if (start & 0x20) return false;
    return (start & 0x1F) <= end && (start & 0x1F) < (mono ? 14u : 16u);
}

// ---- DOS handles: 0 to 4 are the standard devices, files get 5 and up ------------
constexpr int kFirstFileHandle = 5;
constexpr int kHandleCount = 20;  // DOS's default FILES= per process

}  // namespace wm
