// Screens drawn here cell by cell, rendered, and read back from the SVG.
#include <gtest/gtest.h>

#include <string>

#include "screenshots/svg.h"
#include "screenshots/svg_reader.h"

namespace wm::test {
namespace {

using screenshots::kCellHeight;
using screenshots::kCellWidth;
using screenshots::RenderSvg;
using screenshots::ScreenImage;

const char* const kPalette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

ScreenImage BlankScreen(uint8_t attr = 0x07) {
    ScreenImage screen;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) screen.Put(r, c, ' ', attr);
    return screen;
}

SvgScreen Read(const ScreenImage& screen, const std::string& title = "a screen") {
    SvgScreen svg;
    EXPECT_TRUE(ReadSvg(RenderSvg(screen, title), svg));
    return svg;
}

TEST(SvgPicture, ForegroundAndBackgroundFollowThePcPalette) {
    ScreenImage screen = BlankScreen();
    for (int c = 0; c < 16; ++c) screen.Put(3, c, 'X', uint8_t(c));          // on black
    for (int b = 0; b < 8; ++b) screen.Put(4, b, 'X', uint8_t(b << 4 | 15));  // white on each
    screen.Put(4, 9, 'X', 0xCE);  // blink: yellow on red, drawn steady
    const SvgScreen svg = Read(screen);
    for (int c = 0; c < 16; ++c) {
        SCOPED_TRACE("colour " + std::to_string(c));
        EXPECT_EQ(svg.At(3, c).glyph, U'X');
        EXPECT_EQ(svg.At(3, c).fg, kPalette[c]);
        EXPECT_EQ(svg.At(3, c).bg, "#000000");
    }
    for (int b = 0; b < 8; ++b) {
        SCOPED_TRACE("background " + std::to_string(b));
        EXPECT_EQ(svg.At(4, b).fg, "#FFFFFF");
        EXPECT_EQ(svg.At(4, b).bg, kPalette[b]);
    }
    EXPECT_EQ(svg.At(4, 9).fg, "#FFFF55");
    EXPECT_EQ(svg.At(4, 9).bg, "#AA0000");
    EXPECT_EQ(svg.title, "a screen (blinking characters shown steady)");
    EXPECT_EQ(svg.At(0, 0).bg, "#000000");
    EXPECT_EQ(svg.At(0, 0).glyph, 0u);  // blanks draw no text
}

TEST(SvgPicture, CodePage437GlyphsAndMarkupCharacters) {
    struct Case {
        uint8_t byte;
        char32_t glyph;
    };
    const Case cases[] = {
        {0xC9, U'╔'}, {0xCD, U'═'}, {0xBA, U'║'}, {0xDA, U'┌'}, {0xC4, U'─'}, {0xB3, U'│'},
        {0xFE, U'■'}, {0xF9, U'∙'}, {0xE0, U'α'}, {0xDB, U'█'}, {0x01, U'☺'}, {0x7F, U'⌂'},
        {'<', U'<'},  {'&', U'&'},  {'>', U'>'},  {'"', U'"'},
    };
    ScreenImage screen = BlankScreen();
    for (size_t i = 0; i < std::size(cases); ++i) screen.Put(10, int(i), cases[i].byte, 0x1E);
    const int after = int(std::size(cases));
    screen.Put(10, after, 0x00, 0x1E);  // bytes 0 and 255 show as blanks
    screen.Put(10, after + 1, 0xFF, 0x1E);
    const SvgScreen svg = Read(screen, "R&D <1>");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("byte " + std::to_string(cases[i].byte));
        EXPECT_EQ(svg.At(10, int(i)).glyph, cases[i].glyph);
        EXPECT_EQ(svg.At(10, int(i)).fg, "#FFFF55");
    }
    EXPECT_EQ(svg.At(10, after).glyph, U' ');  // inside a run that shows: kept as its cell
    EXPECT_EQ(svg.At(10, after + 1).glyph, U'\u00A0');
    EXPECT_EQ(svg.title, "R&D <1>");
}

TEST(SvgPicture, OneRectanglePerBackgroundRun) {
    ScreenImage screen = BlankScreen();
    for (int c = 10; c < 15; ++c) screen.Put(7, c, 'a', 0x1F);
    for (int c = 15; c < 20; ++c) screen.Put(7, c, 'b', 0x1E);  // same background, other colour
    const SvgScreen svg = Read(screen);
    ASSERT_EQ(svg.rowRects[7].size(), 3u);
    EXPECT_EQ(svg.rowRects[7][0].width, 10 * kCellWidth);
    EXPECT_EQ(svg.rowRects[7][1].x, 10 * kCellWidth);
    EXPECT_EQ(svg.rowRects[7][1].width, 10 * kCellWidth);
    EXPECT_EQ(svg.rowRects[7][1].fill, "#0000AA");
    EXPECT_EQ(svg.rowRects[7][2].width, 60 * kCellWidth);
    ASSERT_EQ(svg.rowRects[8].size(), 1u);
    EXPECT_EQ(svg.At(7, 14).fg, "#FFFFFF");
    EXPECT_EQ(svg.At(7, 15).fg, "#FFFF55");
}

TEST(SvgPicture, MonochromeAsTheMonochromeAdapterShowsIt) {
    struct Case {
        uint8_t attr;
        bool drawn;
        const char* fg;
        const char* bg;
        bool underline;
    };
    const Case cases[] = {
        {0x07, true, "#AAAAAA", "#000000", false},   // normal
        {0x0F, true, "#FFFFFF", "#000000", false},   // bright
        {0x03, true, "#AAAAAA", "#000000", false},   // any other colour: normal
        {0x0E, true, "#FFFFFF", "#000000", false},
        {0x70, true, "#000000", "#AAAAAA", false},   // reverse
        {0x71, true, "#AAAAAA", "#000000", true},    // no reverse; foreground 1 underlines
        {0x01, true, "#AAAAAA", "#000000", true},    // underline
        {0x09, true, "#FFFFFF", "#000000", true},
        {0x00, false, "", "#000000", false},         // black on black: nothing
        {0x88, false, "", "#000000", false},
    };
    ScreenImage screen = BlankScreen();
    screen.mono = true;
    for (size_t i = 0; i < std::size(cases); ++i) screen.Put(12, int(i) * 2, 'M', cases[i].attr);
    const SvgScreen svg = Read(screen);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("attribute " + std::to_string(cases[i].attr));
        const SvgCell& cell = svg.At(12, int(i) * 2);
        EXPECT_EQ(cell.glyph, cases[i].drawn ? U'M' : 0u);
        EXPECT_EQ(cell.fg, cases[i].fg);
        EXPECT_EQ(cell.bg, cases[i].bg);
        EXPECT_EQ(cell.underline, cases[i].underline);
    }
}

TEST(SvgPicture, CursorDrawnOnlyWhenItsShapeShows) {
    ScreenImage screen = BlankScreen();
    screen.Put(21, 62, 'A', 0x70);
    screen.cursorRow = 21;
    screen.cursorCol = 62;
    screen.cursorShape = 0x0607;  // colour: scan lines 6 and 7 of 8
    SvgScreen svg = Read(screen);
    ASSERT_EQ(svg.others.size(), 1u);
    EXPECT_DOUBLE_EQ(svg.others[0].x, 62 * kCellWidth);
    EXPECT_DOUBLE_EQ(svg.others[0].y, 21 * kCellHeight + 6.0 * kCellHeight / 8);
    EXPECT_DOUBLE_EQ(svg.others[0].height, 2.0 * kCellHeight / 8);
    EXPECT_EQ(svg.others[0].fill, "#000000");  // the cell's foreground

    screen.mono = true;
    screen.cursorShape = 0x0B0D;  // monochrome: lines 11 to 13 of 14
    svg = Read(screen);
    ASSERT_EQ(svg.others.size(), 1u);
    EXPECT_NEAR(svg.others[0].y, 21 * kCellHeight + 11.0 * kCellHeight / 14, 1e-6);
    EXPECT_NEAR(svg.others[0].height, 3.0 * kCellHeight / 14, 1e-6);

    for (uint16_t hidden : {uint16_t(0x0900), uint16_t(0x2607), uint16_t(0x1414)}) {
        screen.cursorShape = hidden;
        svg = Read(screen);
        EXPECT_TRUE(svg.others.empty()) << "shape " << hidden;
    }
}

}  // namespace
}  // namespace wm::test
