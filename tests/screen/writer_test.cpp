// The screen writer: display detection, colour codes, cursor shapes and the
// cell operations, checked cell by cell against the model.
#include "screen_fixture.h"

namespace wm::screentest {
namespace {

using ScreenWriterTest = ScreenTest;

TEST_F(ScreenWriterTest, DetectDisplayChoosesSegmentFromTheEquipmentWord) {
    Start(false);
    EXPECT_FALSE(MonoDisplay);
    EXPECT_EQ(VideoSegment, kColourSegment);
    Start(true);
    EXPECT_TRUE(MonoDisplay);
    EXPECT_EQ(VideoSegment, kMonoSegment);
}

// Any mode but 80 x 25 text is set to the adapter's 80 x 25 text mode, which
// clears the page; the kit then starts on it. 80 x 25 modes stay as found.
TEST_F(ScreenWriterTest, DetectDisplaySetsAnEightyColumnTextMode) {
    struct Case {
        bool mono;
        uint8_t before, after;
    };
    const Case cases[] = {
        {false, 0, 3}, {false, 1, 3}, {false, 2, 2}, {false, 3, 3}, {false, 4, 3},
        {false, 6, 3}, {false, 0x13, 3}, {true, 7, 7}, {true, 0x0F, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.before) << " mono " << c.mono);
        Start(c.mono);
        sim.SetVideoMode(c.before);
        sim.SetCursor(5, 9);
        DetectDisplay();
        EXPECT_EQ(sim.BiosDataArea()[kBdaVideoMode], c.after);
        EXPECT_EQ(MonoDisplay, c.mono);
        if (c.before != c.after) {
            for (int r = 0; r < kScreenRows; ++r)
                for (int col = 0; col < kScreenCols; ++col) model[r * kScreenCols + col] = Cell{' ', 0x07};
            EXPECT_EQ(sim.CursorRow(), 0);
            EXPECT_EQ(sim.CursorCol(), 0);
            EXPECT_EQ(ConsoleVideoMode, c.after);
            EXPECT_EQ(ConsoleAttr, 0x07);
        }
        CheckScreen();
    }
}

TEST_F(ScreenWriterTest, MapAttrOnColourAndMonochrome) {
    struct Case {
        uint8_t code, colour, mono;
    };
    const Case cases[] = {
        {131, 3, 7}, {132, 14, 15}, {212, 112, 112}, {7, 7, 7},
        {0, 0, 0},   {3, 3, 3},     {130, 130, 130}, {255, 255, 255},
    };
    for (bool mono : {false, true}) {
        Start(mono);
        for (const Case& c : cases)
            EXPECT_EQ(MapAttr(c.code), mono ? c.mono : c.colour) << "code " << int(c.code) << " mono " << mono;
    }
}

TEST_F(ScreenWriterTest, CursorShapes) {
    struct Case {
        bool mono, show;
        uint16_t shape;
    };
    const Case cases[] = {
        {false, true, 0x0607}, {false, false, 0x0900}, {true, true, 0x0B0D}, {true, false, 0x1414},
    };
    for (const Case& c : cases) {
        Start(c.mono);
        if (c.show) ShowCursor(); else HideCursor();
        EXPECT_EQ(sim.CursorShape(), c.shape) << "mono " << c.mono << " show " << c.show;
    }
}

TEST_F(ScreenWriterTest, WriteAtRunsOnLinearlyAndStopsAtThePageEnd) {
    struct Case {
        const char* what;
        bool mono;
        std::string text;
        uint8_t row, col, code;
        // The expected cells: from (row, col) on, in attribute attr.
        std::string cells;
        uint8_t attr;
    };
    const Case cases[] = {
        {"empty text changes nothing", false, "", 3, 10, 7, "", 0},
        {"past column 79 into the next row", false, "HELLO", 3, 78, 131, "HELLO", 3},
        {"monochrome maps 132", true, "abc", 0, 0, 132, "abc", 15},
        {"raw attribute", false, "x y", 12, 40, 0x4E, "x y", 0x4E},
        {"nothing past row 24 column 79", false, "abc", 24, 78, 7, "ab", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.mono);
        sim.SetCursor(5, 5);
        WriteAt(T(c.text), c.row, c.col, c.code);
        Expect(c.row, c.col, c.cells, c.attr);
        CheckScreen();
        ExpectCursor(5, 5);  // no cell operation moves the cursor
    }
}

TEST_F(ScreenWriterTest, WriteAtTakesCStringsAndPutCellOneCharacter) {
    WriteAt("Wendmoor", 0, 72, 131);
    PutCell('Q', 24, 79, 212);
    Expect(0, 72, "Wendmoor", 3);
    Expect(24, 79, "Q", 112);
    CheckScreen();
}

TEST_F(ScreenWriterTest, PaintAttrColoursCountCellsAndKeepsCharacters) {
    struct Case {
        uint8_t count, row, col, code;
        bool mono;
        uint8_t attr;
    };
    const Case cases[] = {
        {0, 9, 12, 212, false, 0},
        {57, 9, 12, 212, false, 112},
        {57, 9, 12, 131, true, 7},
        {3, 10, 78, 132, false, 14},  // runs on into row 11
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << int(c.count) << " code " << int(c.code));
        Start(c.mono);
        PaintAttr(c.count, c.row, c.col, c.code);
        ExpectAttr(c.row, c.col, c.count, c.attr);
        CheckScreen();
    }
}

TEST_F(ScreenWriterTest, ReadCharAtGivesTheCharacterAlone) {
    WriteAt("Z", 7, 9, 0xCF);
    EXPECT_EQ(ReadCharAt(7, 9), 'Z');
    EXPECT_EQ(ReadCharAt(24, 79), PatternChar(24, 79));
    EXPECT_EQ(ReadCharAt(3, 80), PatternChar(4, 0));  // linear, like the writes
    EXPECT_EQ(ReadCharAt(25, 0), ' ');                // off the page
}

}  // namespace
}  // namespace wm::screentest
