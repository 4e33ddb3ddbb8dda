// The console kit: start-up, output with wrap, scroll, carriage return, line
// feed and bell inside a window, clearing, the window, cursor placement, line
// deletion, colours, the border, and stuffing the keyboard ring.
#include <vector>

#include "screen/keys.h"
#include "screen_fixture.h"

namespace wm::screentest {
namespace {

using ConsoleTest = ScreenTest;

TEST_F(ConsoleTest, StartupTakesModeAndAttributeUnderTheCursor) {
    struct Case {
        bool mono;
        uint8_t mode, kind;
        uint8_t attrUnderCursor, consoleAttr;
    };
    const Case cases[] = {
        {false, 3, kDisplayColour, 0x9E, 0x1E},  // blink bit cleared
        {false, 3, kDisplayColour, 0x07, 0x07},
        {true, 7, kDisplayMono, 0x70, 0x70},
    };
    for (const Case& c : cases) {
        sim.SetMonochrome(c.mono);
        sim.SetCursor(12, 33);
        sim.VideoMemory(kColourSegment)[(12 * 80 + 33) * 2 + 1] = c.attrUnderCursor;
        ConsoleWindow = KitWindow{5, 5, 10, 10};
        ConsoleStartup();
        EXPECT_EQ(ConsoleVideoMode, c.mode);
        EXPECT_EQ(ConsoleDisplayKind, c.kind);
        EXPECT_EQ(ConsoleAttr, c.consoleAttr);
        EXPECT_EQ(ConsoleWindow.x1, 1);
        EXPECT_EQ(ConsoleWindow.y1, 1);
        EXPECT_EQ(ConsoleWindow.x2, 80);
        EXPECT_EQ(ConsoleWindow.y2, 25);
        ExpectCursor(12, 33);  // the kit's cursor is the BIOS cursor
    }
}

TEST_F(ConsoleTest, ClearTextWindowBlanksOnlyTheWindow) {
    SetTextWindow(5, 4, 14, 6);
    ConsoleAttr = 0x2A;
    sim.SetCursor(20, 20);
    ClearTextWindow();
    for (int r = 3; r <= 5; ++r) Expect(r, 4, Rep(' ', 10), 0x2A);
    CheckScreen();
    ExpectCursor(3, 4);
}

// Output into a cleared 10 x 3 window at columns 5-14, rows 4-6 (kit
// coordinates), cleared in 07h and written in 1Fh: in the expected attribute
// rows 'A' is 1Fh and '.' 07h.
TEST_F(ConsoleTest, OutputWrapsScrollsAndObeysCarriageReturnLineFeedAndBell) {
    struct Case {
        const char* what;
        uint8_t startX, startY;  // kit cursor before the output
        std::string out;
        std::string rows[3], attrs[3];
        uint8_t endX, endY;
        int bells;
    };
    const Case cases[] = {
        {"wraps at the right edge", 5, 4, "ABCDEFGHIJKL",
         {"ABCDEFGHIJ", "KL        ", "          "}, {"AAAAAAAAAA", "AA........", ".........."}, 7, 5, 0},
        {"a full row leaves the cursor on the next", 5, 4, "ABCDEFGHIJ",
         {"ABCDEFGHIJ", "          ", "          "}, {"AAAAAAAAAA", "..........", ".........."}, 5, 5, 0},
        {"carriage return to the left edge", 5, 4, "ABC\rx",
         {"xBC       ", "          ", "          "}, {"AAA.......", "..........", ".........."}, 6, 4, 0},
        {"line feed keeps the column", 5, 4, "AB\nCD",
         {"AB        ", "  CD      ", "          "}, {"AA........", "..AA......", ".........."}, 9, 5, 0},
        {"line feed on the last row scrolls", 5, 4, "1\r\n2\r\n3\r\n4",
         {"2         ", "3         ", "4         "}, {"A.........", "A.........", "AAAAAAAAAA"}, 6, 6, 0},
        {"wrap at the bottom-right cell scrolls", 14, 6, "XY",
         {"          ", "         X", "Y         "}, {"..........", ".........A", "AAAAAAAAAA"}, 6, 6, 0},
        {"the bell sounds and moves nothing", 5, 4, "AB\aC\a",
         {"ABC       ", "          ", "          "}, {"AAA.......", "..........", ".........."}, 8, 4, 2},
        {"other control characters are glyphs", 5, 4, "\x08\x09\x1b",
         {"\x08\x09\x1b       ", "          ", "          "}, {"AAA.......", "..........", ".........."}, 8, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        SetTextWindow(5, 4, 14, 6);
        ConsoleAttr = 0x07;
        ClearTextWindow();
        ConsoleAttr = 0x1F;
        PlaceCursorAbsolute(c.startX, c.startY);
        const int bellsBefore = sim.BellCount();
        ConsoleOutput(c.out.c_str());
        for (int r = 0; r < 3; ++r) {
            for (int i = 0; i < 10; ++i)
                At(3 + r, 4 + i) = Cell{uint8_t(c.rows[r][i]), uint8_t(c.attrs[r][i] == 'A' ? 0x1F : 0x07)};
        }
        CheckScreen();
        ExpectCursor(c.endY - 1, c.endX - 1);
        EXPECT_EQ(sim.BellCount() - bellsBefore, c.bells);
    }
}

TEST_F(ConsoleTest, TextCharacterAndLineEndWriteAlike) {
    ConsoleAttr = 0x0F;
    PlaceCursorAbsolute(1, 25);
    ConsoleOutput(T("ab"));
    ConsoleChar('c');
    ConsoleLineEnd();
    ConsoleOutput("d");
    // The line end on the last row scrolled the whole screen.
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 80; ++c) At(r, c) = Cell{PatternChar(r + 1, c), PatternAttr(r + 1)};
    Expect(23, 0, "abc", 0x0F);
    Expect(24, 0, "d" + Rep(' ', 79), 0x0F);
    CheckScreen();
    ExpectCursor(24, 1);
}

TEST_F(ConsoleTest, SetTextWindowIgnoresInvalidRectangles) {
    struct Case {
        uint8_t x1, y1, x2, y2;
        bool taken;
    };
    const Case cases[] = {
        {5, 4, 75, 20, true}, {1, 1, 80, 25, true}, {7, 7, 7, 7, true},
        {6, 4, 5, 20, false}, {5, 9, 75, 8, false},  {1, 1, 81, 25, false},
        {1, 1, 80, 26, false}, {0, 1, 80, 25, false}, {1, 0, 80, 25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.x1) << "," << int(c.y1) << "," << int(c.x2) << "," << int(c.y2));
        Start();
        sim.SetCursor(10, 10);
        SetTextWindow(c.x1, c.y1, c.x2, c.y2);
        const KitWindow w = ConsoleWindow;
        const KitWindow want = c.taken ? KitWindow{c.x1, c.y1, c.x2, c.y2} : KitWindow{1, 1, 80, 25};
        EXPECT_EQ(w.x1, want.x1);
        EXPECT_EQ(w.y1, want.y1);
        EXPECT_EQ(w.x2, want.x2);
        EXPECT_EQ(w.y2, want.y2);
        if (c.taken) ExpectCursor(c.y1 - 1, c.x1 - 1); else ExpectCursor(10, 10);
    }
}

TEST_F(ConsoleTest, PlaceCursorRelativeToTheWindowAndAbsolute) {
    struct Case {
        bool absolute;
        uint8_t x, y;
        int row, col;  // where the cursor stands after, from 0
    };
    const Case cases[] = {
        {false, 1, 1, 3, 4},     {false, 71, 17, 19, 74}, {false, 72, 1, 9, 9},
        {false, 1, 18, 9, 9},    {false, 0, 1, 9, 9},     {false, 1, 0, 9, 9},
        {true, 1, 19, 18, 0},    {true, 80, 25, 24, 79},  {true, 81, 1, 9, 9},
        {true, 1, 26, 9, 9},     {true, 0, 5, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.absolute ? "absolute " : "relative ") << int(c.x) << "," << int(c.y));
        SetTextWindow(5, 4, 75, 20);
        sim.SetCursor(9, 9);
        if (c.absolute) PlaceCursorAbsolute(c.x, c.y); else PlaceCursor(c.x, c.y);
        ExpectCursor(c.row, c.col);
    }
}

TEST_F(ConsoleTest, DeleteWindowLineMovesTheRowsBelowUp) {
    struct Case {
        const char* what;
        uint8_t x1, y1, x2, y2;  // window
        uint8_t cursorX, cursorY;
        int times;
    };
    const Case cases[] = {
        {"inside a window", 5, 4, 14, 8, 7, 5, 1},
        {"the window's last row", 5, 4, 14, 8, 5, 8, 1},
        {"four times on the full screen at row 19", 1, 1, 80, 25, 1, 19, 4},
        {"cursor outside the window", 5, 4, 14, 8, 3, 12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        SetTextWindow(c.x1, c.y1, c.x2, c.y2);
        ConsoleAttr = 0x4E;
        PlaceCursorAbsolute(c.cursorX, c.cursorY);
        for (int i = 0; i < c.times; ++i) DeleteWindowLine();
        if (c.cursorY >= c.y1 && c.cursorY <= c.y2) {
            // Window rows from the cursor's take the pattern of the row
            // `times` further down; what comes in at the bottom is blank.
            for (int y = c.cursorY; y <= c.y2; ++y) {
                for (int x = c.x1; x <= c.x2; ++x) {
                    const int from = y + c.times;
                    At(y - 1, x - 1) = from <= c.y2 ? Cell{PatternChar(from - 1, x - 1), PatternAttr(from - 1)}
                                                    : Cell{' ', 0x4E};
                }
            }
        }
        CheckScreen();
        ExpectCursor(c.cursorY - 1, c.cursorX - 1);
    }
}

TEST_F(ConsoleTest, SetTextForegroundKeepsTheBackgroundAndClearsBlink) {
    struct Case {
        uint8_t before, colour, after;
    };
    const Case cases[] = {{0x9E, 5, 0x15}, {0x07, 15, 0x0F}, {0x70, 1, 0x71}, {0x4F, 0, 0x40}};
    for (const Case& c : cases) {
        ConsoleAttr = c.before;
        SetTextForeground(c.colour);
        EXPECT_EQ(ConsoleAttr, c.after) << "from " << int(c.before) << " colour " << int(c.colour);
    }
}

// Video modes 0 and 2 are the black-and-white modes of a colour adapter.
void SetVideoMode(sim::SimPc& sim, uint8_t mode) { sim.BiosDataArea()[0x49] = mode; }

TEST_F(ConsoleTest, AdaptColourByVideoMode) {
    struct Case {
        uint8_t attr, colour, mono;
    };
    const Case cases[] = {
        {14, 14, 15},     {15, 15, 15},     {112, 112, 112}, {0x71, 0x71, 0x70}, {7, 7, 7},
        {1, 1, 7},        {9, 9, 15},       {0, 0, 0},       {0x8E, 0x8E, 0x8F}, {0x1F, 0x1F, 0x70},
    };
    for (uint8_t mode : {3, 7, 0, 2}) {
        SetVideoMode(sim, mode);
        ConsoleStartup();
        for (const Case& c : cases)
            EXPECT_EQ(AdaptColour(c.attr), mode == 3 ? c.colour : c.mono)
                << "mode " << int(mode) << " attr " << int(c.attr);
    }
}

TEST_F(ConsoleTest, SetScreenBorderTakesTheBackgroundInColourTextModes) {
    struct Case {
        uint8_t mode, attr, border;  // border after, set to 9 before
    };
    const Case cases[] = {
        {3, 0x00, 0}, {3, 0x40, 4}, {3, 0xF0, 7}, {3, 0x0F, 0}, {0, 0x20, 2}, {7, 0x40, 9},
    };
    for (const Case& c : cases) {
        SetVideoMode(sim, c.mode);
        ConsoleStartup();
        sim.BiosSetBorder(9);
        SetScreenBorder(c.attr);
        EXPECT_EQ(sim.Border(), c.border) << "mode " << int(c.mode) << " attr " << int(c.attr);
    }
}

TEST_F(ConsoleTest, PushKeysFillsTheRingUpToFifteen) {
    struct Case {
        const char* what;
        int preload, readFirst;  // keys in the ring, then read off again
        std::string text;
        std::string ring;  // the ring afterwards, head first
        bool dropWaiting = false;
    };
    const Case cases[] = {
        {"new installation", 0, 0, "WM\r", "WM\r"},
        {"empty ring takes 15 of the first 16", 0, 0, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
        {"partly full ring takes fewer", 3, 0, "ABCDEFGHIJKLMNOPQRST", "xyzABCDEFGHIJKL"},
        {"full ring takes none", 15, 0, "AB", "xyzxyzxyzxyzxyz"},
        {"tail wraps from 3Ch to 1Eh", 14, 14, "ABCDE", "ABCDE"},
        {"empty text", 2, 0, "", "xy"},
        {"waiting keys dropped first", 3, 0, "WM\r", "WM\r", true},
        {"a full ring dropped first", 15, 0, "WM\r", "WM\r", true},
        {"dropped where the ring wraps", 14, 12, "ABCDE", "ABCDE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimPc fresh;
        SetPc(fresh);
        std::string pre;
        for (int i = 0; i < c.preload; ++i) pre += "xyz"[i % 3];
        fresh.PreloadRing(pre);
        const auto run = fresh.Run([&] {
            for (int i = 0; i < c.readFirst; ++i) ReadKeyCode();
            PushKeys(T(c.text), c.dropWaiting);
        });
        EXPECT_FALSE(run.outOfKeys);
        std::string ring;
        for (const sim::Key& k : fresh.RingKeys()) {
            ring += char(k.ch);
            EXPECT_EQ(k.scan, 0);
        }
        EXPECT_EQ(ring, c.ring);
    }
}

TEST_F(ConsoleTest, PushKeysLeavesACorruptRingAlone) {
    uint8_t* bda = sim.BiosDataArea();
    PutLe16(bda + kBdaKeyTail, 0x00F0);  // not a slot of the ring
    std::vector<uint8_t> before(bda, bda + kBdaSize);
    PushKeys(T("WM\r"));
    PushKeys(T("WM\r"), true);
    EXPECT_EQ(std::vector<uint8_t>(bda, bda + kBdaSize), before);
}

}  // namespace
}  // namespace wm::screentest
