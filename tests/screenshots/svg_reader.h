// Reads a screen picture back into cells: the background of each cell from
// the rectangles, the glyph, colour and underline from the texts, and any
// rectangle that is not one cell row high (the cursor) on its own. Anything
// else in the document, or text that does not sit on one cell per
// character, is a failure.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace wm::test {

struct SvgCell {
    char32_t glyph = 0;  // 0: no text drawn here
    std::string fg;      // "#RRGGBB" of the glyph
    std::string bg;      // "#RRGGBB" of the background
    bool underline = false;
};

struct SvgRect {
    double x, y, width, height;
    std::string fill;
};

struct SvgScreen {
    std::string title;
    std::array<SvgCell, 80 * 25> cells;
    std::vector<SvgRect> others;  // rectangles that are no background run
    std::vector<SvgRect> rowRects[25];  // the background runs of each row

    const SvgCell& At(int row, int col) const { return cells[size_t(row * 80 + col)]; }
};

::testing::AssertionResult ReadSvg(const std::string& svg, SvgScreen& out);

}  // namespace wm::test
