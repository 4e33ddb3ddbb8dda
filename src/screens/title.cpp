// The title screen: the coloured fill, the prompt bar and the panel with the
// logo. It also leaves the kit as every later screen expects it: the whole
// screen as the window, bright white on black as the console attribute.
#include "screen/console.h"
#include "screen/drawing.h"
#include "screen/keys.h"
#include "screen/text_fit.h"
#include "screen/writer.h"
#include "screens/screens.h"

namespace wm {

namespace {

// The logo and the two short lines are kept scrambled in the program, each
// byte XORed with a one-byte key, and unscrambled only to be drawn.
constexpr uint8_t kLogoKey = 0x5A;   // the logo lines and the first short line
constexpr uint8_t kShortKey = 0xA7;  // the second short line

struct StoredText {
    uint8_t len;
    uint8_t ch[60];
};

// The source draws the logo with ASCII stand-ins for its code page 437
// glyphs: # full block, ^ upper half block, _ lower half block, ~ line.
consteval uint8_t Glyph(char c) {
    switch (c) {
        case '#': return 219;
        case '^': return 223;
        case '_': return 220;
        case '~': return 196;
        default: return uint8_t(c);
    }
}

template <uint8_t Key, int N>
consteval StoredText Scramble(const char (&plain)[N]) {
    static_assert(N - 1 <= 60);
    StoredText t{};
    t.len = uint8_t(N - 1);
    for (int i = 0; i < N - 1; ++i) t.ch[i] = uint8_t(Glyph(plain[i]) ^ Key);
    return t;
}

// Logo lines 1 to 7 are these six texts; lines 2 and 4 share the second.
constexpr StoredText kLogoTexts[6] = {
    Scramble<kLogoKey>("  # # #  #^^^^  #^^^_  #^^^_  #^#^_  _^^^_  _^^^_  #^^^_    "),
    Scramble<kLogoKey>("  # # #  #      #   #  #   #  # # #  #   #  #   #  #   #  "),
    Scramble<kLogoKey>("  # # #  #^^^   #   #  #   #  # # #  #   #  #   #  #^^#^  "),
    Scramble<kLogoKey>("  #_#_#  #____  #   #  #___^  # # #  ^___^  ^___^  #   #  "),
    Scramble<kLogoKey>("  ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~  "),
    Scramble<kLogoKey>("   echomail  *  netmail  *  file requests  *  nodelists   "),
};
constexpr uint8_t kLogoPick[7] = {0, 1, 2, 1, 3, 4, 5};

constexpr StoredText kShortLine1 = Scramble<kLogoKey>(" Dial-up Mail System ");
constexpr StoredText kShortLine2 = Scramble<kShortKey>(" Shareware Release ");

constexpr const char* kNotice1 = "Copyright (C) 1996 Tessaly Corp.";
constexpr const char* kNotice2 = "All rights reserved.  See WM-LIC.TXT for terms";

constexpr int kFillWords = 139;

Text Unscramble(const StoredText& stored, uint8_t key) {
    Text t;
    t.len = stored.len;
    for (uint8_t i = 0; i < t.len; ++i) t.ch[i] = uint8_t(stored.ch[i] ^ key);
    return t;
}

// A text fitted to a field of the given width and centred in it.
Text Centred(const Text& text, uint16_t width) { return CentreText(PadCut(text, width)); }

}  // namespace

uint8_t NextRandomColour(uint32_t& state) {
    state = state * 134775813u + 1u;  // mod 2^32 by unsigned arithmetic
    return uint8_t((state >> 16) & 15);
}

Text LogoLine(int k) { return Unscramble(kLogoTexts[kLogoPick[k - 1]], kLogoKey); }

void TitleBox() {
    const bool colour = ConsoleDisplayKind != 0;
    const uint8_t attrA = colour ? 0x71 : AdaptColour(0x70);
    const uint8_t attrB = colour ? 0x70 : AdaptColour(0x70);

    SetScreenBorder(0);
    SetTextWindow(5, 4, 75, 20);
    ConsoleAttr = AdaptColour(0x70);
    ClearTextWindow();
    DrawTitledFrame(6, 4, 74, 20, AdaptColour(0x70), AdaptColour(0x70), Text());
    SetTextWindow(1, 1, 80, 25);
    ConsoleAttr = AdaptColour(15);

    for (int k = 1; k <= 7; ++k) WriteRawAt(LogoLine(k), uint8_t(k + 5), 11, attrA);
    WriteRawAt(Unscramble(kShortLine1, kLogoKey), 11, 31, attrB);
    WriteRawAt(Centred(MakeText("Northern Standard Edition"), 40), 13, 21, attrA);
    Text version = MakeText("Single-line ");
    AppendChar(version, 224);
    Append(version, "3000-3 / 18 February '96");
    WriteRawAt(Centred(version, 50), 14, 16, attrA);
    WriteRawAt(MakeText(kNotice1), 16, 25, attrB);
    WriteRawAt(MakeText(kNotice2), 17, 19, attrB);
    WriteRawAt(Unscramble(kShortLine2, kShortKey), 18, 32, attrB);
}

void TitleScreen() {
    ClearTextWindow();
    HideCursor();

    // Never seeded: the pattern is the same at every run, and this screen is
    // the source's only user, so its state starts here.
    uint32_t state = 0;
    for (int i = 0; i < kFillWords; ++i) {
        uint8_t c;
        do {
            c = NextRandomColour(state);
        } while (c == 0 || c == 8);  // black and dark grey would not show
        SetTextForeground(c);
        ConsoleOutput("*INSTALLATION*");
    }
    WriteAt(Centred(MakeText("Press any key to begin installation procedure"), 80), 24, 0, kAttrField);

    DiscardWaitingKeys();
    TitleBox();
    while (!KeyWaiting()) {
    }
    DiscardWaitingKeys();  // the key that ended the wait goes too
}

}  // namespace wm
