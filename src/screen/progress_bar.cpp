#include "screen/progress_bar.h"

#include "screen/drawing.h"
#include "screen/text_fit.h"
#include "screen/writer.h"

namespace wm {

namespace {

// CP437: a small filled square and a centred dot.
constexpr uint8_t kBarMark = 254;
constexpr uint8_t kBarDot = 249;

}  // namespace

int32_t BarCells(int32_t totalBytes, int32_t remainingBytes) {
    if (totalBytes <= 0) return 0;
    // 64-bit: the 32-bit product overflows for files past 37 MB, and a
    // directory that does not fit the file could push the count outside.
    const int64_t cells = (int64_t(totalBytes) - remainingBytes) * kBarCells / totalBytes;
    if (cells < 0) return 0;
    return cells > kBarCells ? kBarCells : int32_t(cells);
}

void DrawProgressBox(const char* title) {
    FrameBox(12, 10, 4, 59);
    WriteAt("0%           25%           50%           75%         100%", 14, 12, kAttrText);
    Text bar = RepeatChar(kBarMark, 1);
    for (int i = 0; i < 4; ++i) {
        Append(bar, RepeatChar(kBarDot, 13));
        AppendChar(bar, kBarMark);
    }
    WriteAt(bar, kBarRow, kBarCol, kAttrBright);
    WriteAt(title, 12, 11, kAttrText);
}

void PaintProgressBar(int32_t totalBytes, int32_t remainingBytes) {
    PaintAttr(uint8_t(BarCells(totalBytes, remainingBytes)), kBarRow, kBarCol, kAttrField);
}

}  // namespace wm
