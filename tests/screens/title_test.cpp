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

// The fill colours, from the documented generator: 32-bit state from 0,
// state * 134775813 + 1, colour = bits 16 to 19; black and dark grey skipped.
std::vector<uint8_t> FillColours() {
    std::vector<uint8_t> colours;
    uint32_t state = 0;
    while (colours.size() < 139) {
        state = state * 134775813u + 1u;
        const uint8_t c = (state >> 16) & 15;
        if (c != 0 && c != 8) colours.push_back(c);
    }
    return colours;
}

std::string Plain(const Text& t) { return std::string(reinterpret_cast<const char*>(t.ch), t.len); }

TEST(FillColours, FirstTenAsDocumented) {
    const std::vector<uint8_t> colours = FillColours();
    EXPECT_EQ(std::vector<uint8_t>(colours.begin(), colours.begin() + 10),
              (std::vector<uint8_t>{13, 12, 14, 1, 5, 11, 11, 14, 12, 2}));
    // The installer's own source gives the same 139 colours in 159 draws.
    uint32_t state = 0;
    int draws = 0, accepted = 0;
    while (accepted < 139) {
        const uint8_t c = NextRandomColour(state);
        ++draws;
        if (c == 0 || c == 8) continue;
        EXPECT_EQ(c, colours[size_t(accepted)]) << "word " << accepted;
        ++accepted;
    }
    EXPECT_EQ(draws, 159);
}

// The whole title screen as it stands while it waits for a key.
ScreenModel TitleModel(uint8_t attrA, uint8_t attrB) {
    ScreenModel m(kGrey);
    const std::vector<uint8_t> colours = FillColours();
    for (int word = 0; word < 139; ++word) {
        const int cell = word * 14;
        const std::string fill = "*INSTALLATION*";
        for (int i = 0; i < 14; ++i) m.Put((cell + i) / 80, (cell + i) % 80, fill.substr(size_t(i), 1), colours[size_t(word)]);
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
    for (int k = 1; k <= 7; ++k) m.Put(k + 4, 10, Plain(LogoLine(k)), attrA);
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

TEST(LogoLines, SizesAndTheRepeatedLine) {
    EXPECT_EQ(LogoLine(1).len, 60);
    for (int k = 2; k <= 7; ++k) EXPECT_EQ(LogoLine(k).len, 58) << k;
    EXPECT_EQ(Plain(LogoLine(2)), Plain(LogoLine(4)));
    EXPECT_NE(Plain(LogoLine(2)), Plain(LogoLine(3)));
}

TEST(LogoLines, TheInstallerImageHoldsThemOnlyScrambled) {
    std::ifstream in(InstallerImage(), std::ios::binary);
    ASSERT_TRUE(in) << InstallerImage();
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(image.find(Plain(LogoLine(k))), std::string::npos) << "logo line " << k;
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
    EXPECT_TRUE(CellsAre(title, 5, 10, Plain(LogoLine(1)), 0x71));  // with the panel drawn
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
