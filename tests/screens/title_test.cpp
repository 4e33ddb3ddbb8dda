// The title screen: the fill's colours, the prompt bar, the panel, its
// texts and type-ahead.
#include <fstream>
#include <iterator>

#include "harness/paths.h"
#include "screen/console.h"
#include "screen/writer.h"
#include "screens/screens.h"
#include "screens/support.h"

namespace wm::test {
namespace {

// The 139 fill colours the documented generator gives (32-bit state from 0,
// state * 134775813 + 1, colour = bits 16 to 19, black and dark grey
// skipped), the first ten as documented.
constexpr uint8_t kFillColours[139] = {
    13, 12, 14, 1,  5,  11, 11, 14, 12, 2,  10, 5,  3,  15, 2,  10, 11, 13, 1,  9,  13, 4,  15, 14, 5,  4,  12, 3,
    9,  6,  15, 2,  12, 12, 4,  12, 10, 4,  1,  14, 6,  14, 11, 5,  5,  9,  2,  12, 6,  10, 6,  13, 5,  4,  1,  5,
    2,  1,  10, 7,  3,  12, 6,  1,  1,  11, 13, 10, 15, 9,  15, 15, 6,  15, 14, 6,  3,  5,  3,  13, 7,  2,  11, 9,
    12, 4,  1,  10, 13, 5,  6,  14, 13, 4,  6,  1,  14, 1,  9,  2,  15, 1,  15, 4,  6,  12, 2,  5,  11, 11, 12, 11,
    10, 2,  10, 5,  9,  2,  13, 13, 2,  4,  7,  10, 15, 5,  3,  6,  11, 1,  5,  10, 7,  5,  1,  10, 12, 7,  15,
};

// The seven logo lines in code page 437: full block DBh, upper half DFh,
// lower half DCh, line C4h; lines 2 and 4 the same.
const std::string kLogo[7] = {
    "  \xDB \xDB \xDB  \xDB\xDF\xDF\xDF\xDF  \xDB\xDF\xDF\xDF\xDC  \xDB\xDF\xDF\xDF\xDC  \xDB\xDF\xDB\xDF\xDC  "
    "\xDC\xDF\xDF\xDF\xDC  \xDC\xDF\xDF\xDF\xDC  \xDB\xDF\xDF\xDF\xDC    ",
    "  \xDB \xDB \xDB  \xDB      \xDB   \xDB  \xDB   \xDB  \xDB \xDB \xDB  \xDB   \xDB  \xDB   \xDB  \xDB   \xDB  ",
    "  \xDB \xDB \xDB  \xDB\xDF\xDF\xDF   \xDB   \xDB  \xDB   \xDB  \xDB \xDB \xDB  \xDB   \xDB  \xDB   \xDB  "
    "\xDB\xDF\xDF\xDB\xDF  ",
    "  \xDB \xDB \xDB  \xDB      \xDB   \xDB  \xDB   \xDB  \xDB \xDB \xDB  \xDB   \xDB  \xDB   \xDB  \xDB   \xDB  ",
    "  \xDB\xDC\xDB\xDC\xDB  \xDB\xDC\xDC\xDC\xDC  \xDB   \xDB  \xDB\xDC\xDC\xDC\xDF  \xDB \xDB \xDB  \xDF\xDC\xDC\xDC\xDF  "
    "\xDF\xDC\xDC\xDC\xDF  \xDB   \xDB  ",
    "  " + std::string(54, '\xC4') + "  ",
    "   echomail  *  netmail  *  file requests  *  nodelists   ",
};

std::string Plain(const Text& t) { return std::string(reinterpret_cast<const char*>(t.ch), t.len); }

TEST(FillColours, TheGeneratorGivesTheReleasedColoursIn159Draws) {
    uint32_t state = 0;
    int draws = 0, accepted = 0;
    while (accepted < 139 && draws < 1000) {
        const uint8_t c = NextRandomColour(state);
        ++draws;
        if (c == 0 || c == 8) continue;
        EXPECT_EQ(c, kFillColours[accepted]) << "word " << accepted;
        ++accepted;
    }
    EXPECT_EQ(draws, 159);
}

// The whole title screen as it stands while it waits for a key.
ScreenModel TitleModel(uint8_t attrA, uint8_t attrB) {
    ScreenModel m(kGrey);
    for (int word = 0; word < 139; ++word) {
        const int cell = word * 14;
        const std::string fill = "*INSTALLATION*";
        for (int i = 0; i < 14; ++i) m.Put((cell + i) / 80, (cell + i) % 80, fill.substr(size_t(i), 1), kFillColours[word]);
    }
    m.Put(24, 0, std::string(18, ' ') + "Press any key to begin installation procedure" + std::string(17, ' '), kReverse);
    // The panel: screen rows 3 to 19, columns 4 to 74, black on light grey,
    // with the titled frame one column inside.
    for (int r = 3; r <= 19; ++r) m.Repeat(r, 4, ' ', 71, 0x70);
    m.Put(3, 5, char(213) + std::string(67, char(205)) + char(184), 0x70);
    for (int r = 4; r <= 18; ++r) {
        m.Put(r, 5, std::string(1, char(179)), 0x70);
        m.Put(r, 73, std::string(1, char(179)), 0x70);
    }
    m.Put(19, 5, char(212) + std::string(67, char(205)) + char(190), 0x70);
    for (int k = 1; k <= 7; ++k) m.Put(k + 4, 10, kLogo[k - 1], attrA);
    m.Put(10, 30, " Dial-up Mail System ", attrB);
    m.Put(12, 20, std::string(8, ' ') + "Northern Standard Edition" + std::string(7, ' '), attrA);
    m.Put(13, 15, std::string(7, ' ') + "Single-line " + char(224) + "3000-3 / 18 February '96" + std::string(6, ' '),
          attrA);
    m.Put(15, 24, "Copyright (C) 1996 Tessaly Corp.", attrB);
    m.Put(16, 18, "All rights reserved.  See WM-LIC.TXT for terms", attrB);
    m.Put(17, 31, " Shareware Release ", attrB);
    return m;
}

struct DisplayCase {
    const char* name;
    bool mono;
    uint8_t attrA, attrB;  // logo, edition and version; short and notice lines
    uint8_t startMode = 0xFF;  // the video mode the program starts in, unless the adapter's own
};

class TitleScreenOn : public WholeRun, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(TitleScreenOn, FillPromptAndPanelCellByCell) {
    const DisplayCase& c = GetParam();
    sim.SetMonochrome(c.mono);
    if (c.startMode != 0xFF) sim.SetVideoMode(c.startMode);
    sim.TypeText(" ");
    TypeEsc(sim);  // cancel on the terms
    ASSERT_TRUE(Run().exited);
    const Shot& title = shots.First(24, "Press any key");
    EXPECT_TRUE(SameScreen(title, TitleModel(c.attrA, c.attrB)));
    EXPECT_EQ(title.cursorShape, c.mono ? 0x1414 : 0x0900);
    EXPECT_EQ(sim.Border(), 0);
}

INSTANTIATE_TEST_SUITE_P(Display, TitleScreenOn,
                         ::testing::Values(DisplayCase{"Colour", false, 0x71, 0x70},
                                           DisplayCase{"Monochrome", true, 0x70, 0x70},
                                           // Set to 80 x 25 colour text first.
                                           DisplayCase{"Colour40Columns", false, 0x71, 0x70, 1},
                                           DisplayCase{"ColourGraphics", false, 0x71, 0x70, 0x13}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogoLines, AreTheReleasedOnes) {
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(Plain(LogoLine(k)), kLogo[k - 1]) << "logo line " << k;
    EXPECT_EQ(kLogo[0].size(), 60u);
    for (int k = 2; k <= 7; ++k) EXPECT_EQ(kLogo[k - 1].size(), 58u) << k;
}

TEST(LogoLines, TheInstallerImageHoldsThemOnlyScrambled) {
    std::ifstream in(InstallerImage(), std::ios::binary);
    ASSERT_TRUE(in) << InstallerImage();
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(image.find(kLogo[k - 1]), std::string::npos) << "logo line " << k;
    for (const char* line : {" Dial-up Mail System ", " Shareware Release "})
        EXPECT_EQ(image.find(line), std::string::npos) << line;
    EXPECT_NE(image.find("Copyright (C) 1996 Tessaly Corp."), std::string::npos);  // plain, as documented
}

using Discard = WholeRun;

TEST_F(Discard, TitleDiscardsKeysTypedBeforeThePanelAndWithTheDismissingKey) {
    sim.PreloadRing("abc");     // typed while the fill was drawn
    sim.TypeText(" xyz\r");     // the key that ends the wait, and more
    TypeEsc(sim);               // reaches the terms field, which cancels
    const auto result = Run();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    const Shot& title = shots.First(24, "Press any key");
    EXPECT_EQ(title.keysRead, 3);  // the early keys were read before it waited
    EXPECT_TRUE(CellsAre(title, 5, 10, kLogo[0], 0x71));  // with the panel drawn
    const Shot& terms = shots.First(2, "SOFTWARE LICENSE AGREEMENT");
    EXPECT_EQ(terms.keysRead, 8);
    EXPECT_TRUE(CellsAre(terms, 21, 62, "     ", kReverse));  // nothing reached the field
}

TEST_F(Discard, TermsDiscardKeysWaitingBeforeTheField) {
    sim.PreloadRing("AGREE\r");  // already waiting when the terms are drawn
    sim.TypeText("nope\r");
    TypeEsc(sim);
    const auto result = sim.Run([] {
        ConsoleStartup();
        DetectDisplay();
        TermsScreen();
    });
    // Had the waiting AGREE been taken, the terms would have been accepted.
    ASSERT_TRUE(result.exited);
    EXPECT_TRUE(CellsAre(Capture(sim), 0, 0, "Wendmoor installation cancelled.", kGrey));
}

}  // namespace
}  // namespace wm::test
