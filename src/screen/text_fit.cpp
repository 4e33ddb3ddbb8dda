// Text fitting for fields, lines and titles.
#include "screen/text_fit.h"

namespace wm {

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

}  // namespace wm
