// Frames, the boxed message, the key-help line, the kit's raw, highlighted
// and titled-frame drawings.
#include <vector>

#include "screen/drawing.h"
#include "screen_fixture.h"

namespace wm::screentest {
namespace {

using DrawingTest = ScreenTest;

constexpr uint8_t kTL = 218, kH = 196, kTR = 191, kV = 179, kBL = 192, kBR = 217;

TEST_F(DrawingTest, BoxedMessageFramesTheTextWithOneBlankEachSide) {
    const std::string text = "Do you want to go on although the archive is damaged?";
    ASSERT_EQ(text.size(), 53u);
    for (bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "monochrome" : "colour");
        Start(mono);
        const uint8_t frame = mono ? 7 : 3, bright = mono ? 15 : 14;
        BoxedMessage(T(text), 16, 10);
        Expect(16, 10, C(kTL) + Rep(kH, 55) + C(kTR), frame);
        Expect(17, 10, C(kV) + Rep(' ', 55) + C(kV), frame);
        Expect(18, 10, C(kBL) + Rep(kH, 55) + C(kBR), frame);
        Expect(17, 12, text, bright);
        CheckScreen();
        EXPECT_EQ(sim.CharAt(18, 66), kBR);  // the box ends at column 66
    }
}

TEST_F(DrawingTest, FrameBoxGeometry) {
    struct Case {
        uint16_t row;
        uint8_t col;
        int16_t lines;
        uint8_t width;
    };
    const Case cases[] = {{2, 0, 20, 78}, {5, 10, 0, 4}, {7, 30, 1, 0}, {20, 60, 3, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FrameBox(" << c.row << ", " << int(c.col) << ", " << c.lines << ", "
                                        << int(c.width) << ")");
        Start();
        FrameBox(c.row, c.col, c.lines, c.width);
        Expect(c.row, c.col, C(kTL) + Rep(kH, c.width) + C(kTR), 3);
        for (int k = 1; k <= c.lines; ++k) Expect(c.row + k, c.col, C(kV) + Rep(' ', c.width) + C(kV), 3);
        Expect(c.row + c.lines + 1, c.col, C(kBL) + Rep(kH, c.width) + C(kBR), 3);
        CheckScreen();
    }
}

TEST_F(DrawingTest, KeyHelpLineRewritesTheFirst68Cells) {
    struct Segment {
        std::string text;
        uint8_t attr;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<Segment> row0;  // from column 0; the rest keeps its cells
    };
    const std::string seventy(70, 'k');
    const Case cases[] = {
        {"integrity test line",
         "\x01INTEGRITY TEST: F10\x01-Perform test, \x01" "ESC\x01-Skip test",
         {{"INTEGRITY TEST: F10", 14}, {"-Perform test, ", 3}, {"ESC", 14}, {"-Skip test", 3}, {Rep(' ', 21), 7}}},
        {"no switch", "HELP", {{"HELP", 3}, {Rep(' ', 64), 7}}},
        {"empty", "", {{Rep(' ', 68), 7}}},
        {"exactly 68", Rep('x', 68), {{Rep('x', 68), 3}}},
        {"longer than the line: no blanks", seventy, {{seventy, 3}}},
    };
    for (bool mono : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (mono ? ", monochrome" : ", colour"));
            Start(mono);
            KeyHelpLine(c.text.c_str());
            int col = 0;
            for (const Segment& s : c.row0) {
                Expect(0, col, s.text, s.attr);
                col += int(s.text.size());
            }
            CheckScreen();
        }
    }
}

TEST_F(DrawingTest, WriteRawAtIsOneBasedAndUnmapped) {
    sim.SetCursor(4, 4);
    WriteRawAt(T("Wendmoor"), 1, 1, 131);
    WriteRawAt(T("xyz"), 25, 79, 0x4F);  // the 'z' would be past the page
    Expect(0, 0, "Wendmoor", 131);
    Expect(24, 78, "xy", 0x4F);
    CheckScreen();
    ExpectCursor(4, 4);
}

TEST_F(DrawingTest, WriteHighlightedSwitchesAttributes) {
    const uint8_t attrs[3] = {10, 11, 12};
    // 2 switches to the third attribute and back; 1 to the second; 3 names
    // an attribute the array lacks and switches nothing. None takes a cell.
    WriteHighlighted(T("a\x02" "b\x02" "c\x01" "d\x03" "e"), 3, 5, attrs, 3);
    Expect(2, 4, "a", 10);
    Expect(2, 5, "b", 12);
    Expect(2, 6, "c", 10);
    Expect(2, 7, "de", 11);
    CheckScreen();
}

TEST_F(DrawingTest, DrawTitledFrame) {
    constexpr uint8_t kDTL = 213, kDH = 205, kDTR = 184, kDBL = 212, kDBR = 190;
    struct Case {
        const char* what;
        uint8_t x1, y1, x2, y2;
        std::string title;
        int titleCol;  // screen column from 0
        std::string shown;
    };
    const Case cases[] = {
        {"the title panel's frame", 6, 4, 74, 20, "", 0, ""},
        {"centred title", 10, 2, 19, 5, "ABC", 12, "ABC"},
        {"title cut to the inner width", 10, 2, 19, 5, "ABCDEFGHIJKL", 10, "ABCDEFGH"},
        {"two cells wide", 30, 10, 31, 11, "T", 29, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        DrawTitledFrame(c.x1, c.y1, c.x2, c.y2, 0x1E, 0x4F, T(c.title));
        const int inner = c.x2 - c.x1 - 1;
        Expect(c.y1 - 1, c.x1 - 1, C(kDTL) + Rep(kDH, inner) + C(kDTR), 0x1E);
        for (int y = c.y1 + 1; y < c.y2; ++y) {
            Expect(y - 1, c.x1 - 1, C(kV), 0x1E);
            Expect(y - 1, c.x2 - 1, C(kV), 0x1E);
        }
        Expect(c.y2 - 1, c.x1 - 1, C(kDBL) + Rep(kDH, inner) + C(kDBR), 0x1E);
        Expect(c.y1 - 1, c.titleCol, c.shown, 0x4F);
        CheckScreen();
    }
}

TEST_F(DrawingTest, DrawTitledFrameWithoutRoomDrawsNothing) {
    DrawTitledFrame(5, 5, 5, 9, 0x1E, 0x4F, T("T"));
    DrawTitledFrame(5, 5, 9, 5, 0x1E, 0x4F, T("T"));
    CheckScreen();
}

}  // namespace
}  // namespace wm::screentest
