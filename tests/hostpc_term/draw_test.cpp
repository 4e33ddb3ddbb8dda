// What the terminal can show, attributes as SGR, cursor shapes, glyphs, and
// the console lines left at the end.
#include <gtest/gtest.h>

#include <string>

#include "display/cp437.h"
#include "harness/paths.h"
#include "hostpc/host_term_display.h"
#include "hostpc/host_term_info.h"
#include "hostpc_term/terminfo_fixture.h"

namespace wm::host {
namespace {

std::string Sgr(uint8_t attr, ColourMode mode) {
    char buf[kMaxSgr];
    size_t n = AttrSgr(attr, mode, buf);
    EXPECT_LE(n, kMaxSgr);
    return std::string(buf, n);
}

TEST(AttrSgr, TerminalColoursFollowThePcAttribute) {
    struct Case {
        uint8_t attr;
        const char* sgr;
    } cases[] = {
        {0x07, "\x1b[0;37;40m"},     // light grey on black
        {0x03, "\x1b[0;36;40m"},     // cyan
        {0x01, "\x1b[0;34;40m"},     // blue: PC bit 0 is terminal blue (4)
        {0x04, "\x1b[0;31;40m"},     // red: PC bit 2 is terminal red (1)
        {0x06, "\x1b[0;33;40m"},     // brown
        {0x0E, "\x1b[0;93;40m"},     // yellow: bright foreground
        {0x08, "\x1b[0;90;40m"},     // dark grey
        {0x1F, "\x1b[0;97;44m"},     // white on blue
        {0x4E, "\x1b[0;93;41m"},     // yellow on red
        {0x70, "\x1b[0;30;47m"},     // black on light grey
        {0xF0, "\x1b[0;30;47;5m"},   // blink takes bit 7, background stays 3 bits
        {0x8C, "\x1b[0;91;40;5m"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sgr(c.attr, ColourMode::kAnsi16), c.sgr) << int(c.attr);
}

TEST(AttrSgr, TrueColourIsThePcPalette) {
    struct Case {
        uint8_t attr;
        const char* sgr;
    } cases[] = {
        {0x07, "\x1b[0;38;2;170;170;170;48;2;0;0;0m"},
        {0x06, "\x1b[0;38;2;170;85;0;48;2;0;0;0m"},
        {0x9E, "\x1b[0;38;2;255;255;85;48;2;0;0;170;5m"},
        {0x3C, "\x1b[0;38;2;255;85;85;48;2;0;170;170m"},
        {0x78, "\x1b[0;38;2;85;85;85;48;2;170;170;170m"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sgr(c.attr, ColourMode::kTrueColour), c.sgr) << int(c.attr);
}

TEST(AttrSgr, MonochromeAsTheMonochromeAdapterShowsIt) {
    struct Case {
        uint8_t attr;
        const char* sgr;
        bool hides;
    } cases[] = {
        {0x07, "\x1b[0m", false},      // normal
        {0x03, "\x1b[0m", false},      // any other foreground is normal
        {0x17, "\x1b[0m", false},      // and so is any other background
        {0x0F, "\x1b[0;1m", false},    // intensity
        {0x70, "\x1b[0;7m", false},    // reverse
        {0x78, "\x1b[0;1;7m", false},
        {0x01, "\x1b[0;4m", false},    // underline
        {0x09, "\x1b[0;1;4m", false},
        {0x87, "\x1b[0;5m", false},    // blink
        {0xF0, "\x1b[0;7;5m", false},
        {0x00, "\x1b[0m", true},       // black on black shows nothing
        {0x08, "\x1b[0;1m", true},
        {0x80, "\x1b[0;5m", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sgr(c.attr, ColourMode::kMono), c.sgr) << int(c.attr);
        EXPECT_EQ(AttrHidesText(c.attr, ColourMode::kMono), c.hides) << int(c.attr);
    }
    EXPECT_FALSE(AttrHidesText(0x00, ColourMode::kAnsi16));
    EXPECT_FALSE(AttrHidesText(0x00, ColourMode::kTrueColour));
}

TEST(CursorShape, VisibleAndHiddenShapes) {
    struct Case {
        uint16_t shape;
        bool mono, visible;
    } cases[] = {
        {0x0607, false, true},   // the colour display's visible shape
        {0x0B0D, true, true},    // the monochrome display's
        {0x0900, false, false},  // the colour display's hidden shape: start after end
        {0x1414, true, false},   // the monochrome one: below the 14-line cell
        {0x2607, false, false},  // the BIOS's cursor-off bit
        {0x0F0F, false, true},   // last line of a 16-line colour cell
        {0x0F0F, true, false},   // below the monochrome cell
        {0x0000, false, true},
    };
    for (const Case& c : cases) EXPECT_EQ(CursorShapeVisible(c.shape, c.mono), c.visible) << std::hex << c.shape;
}

TEST(DetectCaps, ColoursAndLocaleFromTheEnvironment) {
    struct Case {
        const char *term, *colorTerm, *noColor, *lcAll, *lcCtype, *lang;
        ColourMode colour;
        bool utf8;
    } cases[] = {
        {"xterm-256color", nullptr, nullptr, nullptr, nullptr, "en_GB.UTF-8", ColourMode::kAnsi16, true},
        {"xterm-256color", "truecolor", nullptr, nullptr, nullptr, "C.utf8", ColourMode::kTrueColour, true},
        {"tmux-256color", "24bit", nullptr, nullptr, nullptr, nullptr, ColourMode::kTrueColour, false},
        {"linux", "yes", nullptr, nullptr, nullptr, "de_DE.ISO-8859-1", ColourMode::kAnsi16, false},
        {"xterm", "truecolor", "1", nullptr, nullptr, nullptr, ColourMode::kMono, false},
        {"xterm", nullptr, "", nullptr, nullptr, nullptr, ColourMode::kAnsi16, false},  // empty NO_COLOR
        {"dumb", nullptr, nullptr, nullptr, nullptr, nullptr, ColourMode::kMono, false},
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ColourMode::kMono, false},
        {"", nullptr, nullptr, nullptr, nullptr, nullptr, ColourMode::kMono, false},
        {"vt100", nullptr, nullptr, nullptr, nullptr, nullptr, ColourMode::kMono, false},
        {"vt220", nullptr, nullptr, nullptr, nullptr, nullptr, ColourMode::kMono, false},
        {"xterm-mono", nullptr, nullptr, nullptr, nullptr, nullptr, ColourMode::kMono, false},
        {"screen-m", nullptr, nullptr, nullptr, nullptr, nullptr, ColourMode::kMono, false},
        {"vte", nullptr, nullptr, nullptr, nullptr, nullptr, ColourMode::kAnsi16, false},
        // LC_ALL over LC_CTYPE over LANG; an empty one does not count.
        {"xterm", nullptr, nullptr, "C", "en_US.UTF-8", "en_US.UTF-8", ColourMode::kAnsi16, false},
        {"xterm", nullptr, nullptr, "", "en_US.UTF-8", "C", ColourMode::kAnsi16, true},
        {"xterm", nullptr, nullptr, nullptr, "POSIX", "en_US.UTF-8", ColourMode::kAnsi16, false},
    };
    for (const Case& c : cases) {
        TermEnv env;
        env.term = c.term;
        env.colorTerm = c.colorTerm;
        env.noColor = c.noColor;
        env.lcAll = c.lcAll;
        env.lcCtype = c.lcCtype;
        env.lang = c.lang;
        TermCaps caps = DetectCaps(env);
        std::string what = std::string(c.term ? c.term : "(unset)") + " " + (c.lang ? c.lang : "");
        EXPECT_EQ(caps.colour, c.colour) << what;
        EXPECT_EQ(caps.utf8, c.utf8) << what;
    }
}

TEST(TermInfo, CursorAddressingFromACompiledEntry) {
    using wm::test::TermInfoEntry;
    using wm::test::TermInfoStrings;
    struct Case {
        const char* what;
        std::string entry;
        int want;
    } cases[] = {
        {"cup present", TermInfoEntry(wm::test::kTermInfoLegacy, TermInfoStrings(0)), 1},
        {"cup absent", TermInfoEntry(wm::test::kTermInfoLegacy, TermInfoStrings(-1)), 0},
        {"cup cancelled", TermInfoEntry(wm::test::kTermInfoLegacy, TermInfoStrings(-2)), 0},
        {"32-bit numbers", TermInfoEntry(wm::test::kTermInfoWide, TermInfoStrings(0)), 1},
        {"odd names: padded", TermInfoEntry(wm::test::kTermInfoLegacy, TermInfoStrings(0), "ab"), 1},
        {"ten strings, no cup among them", TermInfoEntry(wm::test::kTermInfoLegacy, std::vector<int>(10, 0)), 0},
        {"bad magic", TermInfoEntry(0x1234, TermInfoStrings(0)), -1},
        {"cut before cup", TermInfoEntry(wm::test::kTermInfoLegacy, TermInfoStrings(0)).substr(0, 30), -1},
        {"too short for a header", "\x1a\x01", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EntryHasCursorAddress(reinterpret_cast<const uint8_t*>(c.entry.data()), c.entry.size()), c.want)
            << c.what;
    }
}

// Where the entry is looked for, and what no entry means.
TEST(TermInfo, DumbAndEntriesWithoutCupCannotAddressTheCursor) {
    const std::string dir = wm::test::MakeTempDir("terminfo"), home = wm::test::MakeTempDir("home");
    wm::test::WriteTermInfo(dir, "nocup", wm::test::TermInfoEntry(wm::test::kTermInfoLegacy, wm::test::TermInfoStrings(-1)));
    wm::test::WriteTermInfo(dir, "hexnocup", wm::test::TermInfoEntry(wm::test::kTermInfoLegacy, wm::test::TermInfoStrings(-1)), true);
    wm::test::WriteTermInfo(dir, "withcup", wm::test::TermInfoEntry(wm::test::kTermInfoLegacy, wm::test::TermInfoStrings(0)));
    wm::test::WriteTermInfo(home + "/.terminfo", "homenocup", wm::test::TermInfoEntry(wm::test::kTermInfoLegacy, wm::test::TermInfoStrings(-1)));
    const std::string dirs = "/nowhere::" + dir;
    struct Case {
        const char *term, *terminfo, *dirs;
        bool want;
    } cases[] = {
        {"dumb", nullptr, nullptr, false},
        {"dumb", dir.c_str(), nullptr, false},
        {"nocup", dir.c_str(), nullptr, false},
        {"hexnocup", dir.c_str(), nullptr, false},
        {"withcup", dir.c_str(), nullptr, true},
        {"nocup", nullptr, dirs.c_str(), false},
        {"homenocup", nullptr, nullptr, false},
        {"nosuchterminal", dir.c_str(), nullptr, true},  // no entry: the usual sequences
        {nullptr, nullptr, nullptr, true},
        {"../nocup", dir.c_str(), nullptr, true},
    };
    for (const Case& c : cases) {
        TermEnv env;
        env.term = c.term;
        env.terminfo = c.terminfo;
        env.terminfoDirs = c.dirs;
        env.home = home.c_str();
        EXPECT_EQ(AddressesCursor(env), c.want) << (c.term ? c.term : "(unset)") << " " << (c.dirs ? c.dirs : "");
    }
}

TEST(Cp437, GlyphsAsUnicode) {
    struct Case {
        uint8_t ch;
        uint32_t code;
    } cases[] = {
        {0x00, 0x0020}, {0x01, 0x263A}, {0x07, 0x2022}, {0x1B, 0x2190}, {0x41, 0x0041},
        {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xB0, 0x2591}, {0xB3, 0x2502},
        {0xC4, 0x2500}, {0xC9, 0x2554}, {0xCD, 0x2550}, {0xD5, 0x2552}, {0xDA, 0x250C},
        {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xF9, 0x2219}, {0xFA, 0x00B7},
        {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.ch), c.code) << int(c.ch);
    // Every byte but 0 (a blank, like 32) has a glyph of its own.
    for (int b = 1; b < 256; ++b) EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(uint8_t(b))), b) << b;
    EXPECT_EQ(UnicodeToCp437(0x20AC), -1);  // the euro came later
    char utf8[3];
    ASSERT_EQ(Cp437ToUtf8(0xC4, utf8), 3);
    EXPECT_EQ(std::string(utf8, 3), "\xe2\x94\x80");
    ASSERT_EQ(Cp437ToUtf8(0x82, utf8), 2);
    EXPECT_EQ(std::string(utf8, 2), "\xc3\xa9");
}

TEST(Cp437, FallbackGlyphs) {
    struct Case {
        uint8_t ch;
        char dec, ascii;
    } cases[] = {
        {0xDA, 'l', '+'}, {0xC9, 'l', '+'}, {0xBF, 'k', '+'}, {0xC0, 'm', '+'}, {0xD9, 'j', '+'},
        {0xC4, 'q', '-'}, {0xCD, 'q', '='}, {0xB3, 'x', '|'}, {0xBA, 'x', '|'}, {0xC5, 'n', '+'},
        {0xB1, 'a', '#'}, {0xF8, 'f', 'o'}, {0xF1, 'g', '+'}, {0x04, '`', '*'}, {0xDB, 0, '#'},
        {0x82, 0, 'e'},   {0x41, 0, 'A'},   {0x10, 0, '>'},   {0x00, 0, ' '},   {0xFF, 0, ' '},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp437Dec(c.ch), c.dec) << int(c.ch);
        EXPECT_EQ(Cp437Ascii(c.ch), c.ascii) << int(c.ch);
    }
    for (int b = 0; b < 256; ++b) {
        char a = Cp437Ascii(uint8_t(b));
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
    }
}

std::string PlainLines(const uint8_t* video, int row, int col, bool utf8) {
    OutBuf o;  // no descriptor: the bytes stay in the buffer
    OutPlainLines(o, video, row, col, utf8);
    return std::string(o.data, o.len);
}

// Into a buffer that is no terminal, as to a file: plain line feeds.
TEST(PlainLines, TheRowsUpToTheCursor) {
    uint8_t video[wm::kVideoBytes];
    for (int i = 0; i < wm::kVideoBytes; i += 2) video[i] = ' ', video[i + 1] = 7;
    auto put = [&](int row, const char* text) {
        for (int i = 0; text[i] != 0; ++i) video[(row * 80 + i) * 2] = uint8_t(text[i]);
    };
    put(0, "No parameters are applicable");
    put(2, "Two\xc4");
    struct Case {
        int row, col;
        bool utf8;
        std::string text;
    } cases[] = {
        {1, 0, true, "No parameters are applicable\n"},
        {0, 28, true, "No parameters are applicable"},
        {2, 4, true, "No parameters are applicable\n\nTwo\xe2\x94\x80"},
        {2, 4, false, "No parameters are applicable\n\nTwo-"},
        {2, 6, false, "No parameters are applicable\n\nTwo-  "},  // blanks up to the cursor
        {0, 0, true, "No parameters are applicable"},  // text back at the line's start stays
    };
    for (const Case& c : cases) EXPECT_EQ(PlainLines(video, c.row, c.col, c.utf8), c.text) << c.row << "," << c.col;
    for (int i = 0; i < wm::kVideoBytes; i += 2) video[i] = ' ';
    EXPECT_EQ(PlainLines(video, 0, 0, true), "");  // nothing written, nothing printed
}

}  // namespace
}  // namespace wm::host
