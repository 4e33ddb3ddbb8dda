// The key decoder, from tables of {bytes, keys} for each terminal family.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostpc/host_keys.h"
#include "hostpc/host_term_input.h"

namespace wm::host {
namespace {

struct Expect {
    uint8_t ch, scan;
};
Expect Ext(uint8_t scan) { return {0, scan}; }
Expect Ch(uint8_t ch) { return {ch, 0}; }
// A character refused (code page 437 lacks it): no key, the bell.
constexpr Expect kRefused = {0, 0};

// Decodes everything, taking the lone-Esc timeout as passed whenever the
// decoder asks for more than there is.
std::vector<Expect> DecodeAll(const std::string& bytes, bool utf8 = true) {
    std::vector<Expect> keys;
    auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t len = bytes.size();
    while (len > 0) {
        KeyDecode d = DecodeKey(p, len, false, utf8);
        if (d.kind == KeyDecode::kNeedMore) d = DecodeKey(p, len, true, utf8);
        EXPECT_NE(d.kind, KeyDecode::kNeedMore);
        EXPECT_GE(d.used, 1);
        if (d.kind == KeyDecode::kNeedMore || d.used == 0) break;
        if (d.kind == KeyDecode::kKey) keys.push_back({d.key.ch, d.key.scan});
        if (d.kind == KeyDecode::kRefused) keys.push_back(kRefused);
        p += d.used;
        len -= d.used;
    }
    return keys;
}

struct Case {
    const char* what;
    std::string bytes;
    std::vector<Expect> keys;
};

void Check(const std::vector<Case>& cases, bool utf8 = true) {
    for (const Case& c : cases) {
        std::vector<Expect> got = DecodeAll(c.bytes, utf8);
        ASSERT_EQ(got.size(), c.keys.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].ch, c.keys[i].ch) << c.what << " key " << i;
            EXPECT_EQ(got[i].scan, c.keys[i].scan) << c.what << " key " << i;
        }
    }
}

const std::vector<Case> kXterm = {
    {"F1", "\x1bOP", {Ext(59)}},       {"F2", "\x1bOQ", {Ext(60)}},
    {"F3", "\x1bOR", {Ext(61)}},       {"F4", "\x1bOS", {Ext(62)}},
    {"F5", "\x1b[15~", {Ext(63)}},     {"F6", "\x1b[17~", {Ext(64)}},
    {"F7", "\x1b[18~", {Ext(65)}},     {"F8", "\x1b[19~", {Ext(66)}},
    {"F9", "\x1b[20~", {Ext(67)}},     {"F10", "\x1b[21~", {Ext(68)}},
    {"Up", "\x1b[A", {Ext(72)}},       {"Down", "\x1b[B", {Ext(80)}},
    {"Right", "\x1b[C", {Ext(77)}},    {"Left", "\x1b[D", {Ext(75)}},
    {"Home", "\x1b[H", {Ext(71)}},     {"End", "\x1b[F", {Ext(79)}},
    {"app Up", "\x1bOA", {Ext(72)}},   {"app Down", "\x1bOB", {Ext(80)}},
    {"app Right", "\x1bOC", {Ext(77)}}, {"app Left", "\x1bOD", {Ext(75)}},
    {"app Home", "\x1bOH", {Ext(71)}}, {"app End", "\x1bOF", {Ext(79)}},
    {"Ins", "\x1b[2~", {Ext(82)}},     {"Del", "\x1b[3~", {Ext(83)}},
    {"PgUp", "\x1b[5~", {Ext(73)}},    {"PgDn", "\x1b[6~", {Ext(81)}},
    {"keypad Enter", "\x1bOM", {Ch(13)}},
};

TEST(KeyDecoder, Xterm) { Check(kXterm); }

TEST(KeyDecoder, Vt220AndLinuxConsoleAndRxvt) {
    Check({
        {"VT220 F1", "\x1b[11~", {Ext(59)}},
        {"VT220 F2", "\x1b[12~", {Ext(60)}},
        {"VT220 F3", "\x1b[13~", {Ext(61)}},
        {"VT220 F4", "\x1b[14~", {Ext(62)}},
        {"VT220 Home", "\x1b[1~", {Ext(71)}},
        {"VT220 End", "\x1b[4~", {Ext(79)}},
        {"Linux F1", "\x1b[[A", {Ext(59)}},
        {"Linux F2", "\x1b[[B", {Ext(60)}},
        {"Linux F3", "\x1b[[C", {Ext(61)}},
        {"Linux F4", "\x1b[[D", {Ext(62)}},
        {"Linux F5", "\x1b[[E", {Ext(63)}},
        {"Linux unknown", "\x1b[[Zx", {Ch('x')}},
        {"rxvt Home", "\x1b[7~", {Ext(71)}},
        {"rxvt End", "\x1b[8~", {Ext(79)}},
        {"rxvt Shift+Up", "\x1b[a", {Ext(72)}},
        {"rxvt Shift+F5", "\x1b[15$", {Ext(88)}},
        {"rxvt Ctrl+F10", "\x1b[21^", {Ext(103)}},
        {"rxvt Ctrl+Shift+F1", "\x1b[11@y", {Ch('y')}},
    });
}

TEST(KeyDecoder, TmuxAndScreen) {
    // Both present themselves as screen/tmux terminals: VT220 Home and End,
    // SS3 for F1-F4 and the application-mode arrows.
    Check({
        {"F1", "\x1bOP", {Ext(59)}},
        {"F4", "\x1bOS", {Ext(62)}},
        {"F10", "\x1b[21~", {Ext(68)}},
        {"Home", "\x1b[1~", {Ext(71)}},
        {"End", "\x1b[4~", {Ext(79)}},
        {"Up", "\x1bOA", {Ext(72)}},
        {"PgDn", "\x1b[6~", {Ext(81)}},
        {"several at once", "\x1b[1~\x1b[4~\x1bOBa", {Ext(71), Ext(79), Ext(80), Ch('a')}},
    });
}

TEST(KeyDecoder, XtermModifiers) {
    Check({
        {"Shift+F10", "\x1b[21;2~", {Ext(93)}},
        {"Ctrl+F1", "\x1b[1;5P", {Ext(94)}},
        {"Alt+F4", "\x1b[1;3S", {Ext(107)}},
        {"Shift+F1 old xterm", "\x1bO2P", {Ext(84)}},
        {"F11", "\x1b[23~", {Ext(133)}},
        {"Shift+F12", "\x1b[24;2~", {Ext(136)}},
        {"Shift+Up as Up", "\x1b[1;2A", {Ext(72)}},
        {"Shift+Del as Del", "\x1b[3;2~", {Ext(83)}},
        {"Ctrl+Up dropped", "\x1b[1;5Ax", {Ch('x')}},
        {"Ctrl+Alt+F1 dropped", "\x1b[1;7Px", {Ch('x')}},
        {"Shift+Tab", "\x1b[Z", {Ext(15)}},
    });
}

TEST(KeyDecoder, ControlsAndAlt) {
    Check({
        {"Backspace 127", "\x7f", {Ch(8)}},
        {"Backspace 8", "\x08", {Ch(8)}},
        {"Enter CR", "\r", {Ch(13)}},
        {"Enter LF", "\n", {Ch(13)}},
        {"CR LF is one Enter", "\r\n", {Ch(13)}},
        {"LF CR is two", "\n\r", {Ch(13), Ch(13)}},
        {"Ctrl+C", "\x03", {Ch(3)}},
        {"Ctrl+Z", "\x1a", {Ch(26)}},
        {"Ctrl+N", "\x0e", {Ch(14)}},
        {"Ctrl+Y", "\x19", {Ch(25)}},
        {"Tab", "\t", {Ch(9)}},
        {"Ctrl+@", std::string("\0", 1), {Ext(3)}},
        {"lone Esc", "\x1b", {Ch(27)}},
        {"Esc Esc", "\x1b\x1b", {Ch(27), Ch(27)}},
        {"Esc then a digit", "\x1b" "1", {Ch(27), Ch('1')}},
        {"Alt+x", "\x1bx", {Ext(45)}},
        {"Alt+A", "\x1b" "A", {Ext(30)}},
        {"Alt+Q", "\x1bq", {Ext(16)}},
        {"Alt+M", "\x1bm", {Ext(50)}},
        {"Alt+O after the timeout", "\x1bO", {Ext(24)}},
        {"Esc written out", "\x1b[27u" "A", {Ch(27), Ch('A')}},
        {"Enter written out", "\x1b[13u", {Ch(13)}},
        {"plain text", "AGREE", {Ch('A'), Ch('G'), Ch('R'), Ch('E'), Ch('E')}},
    });
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
    Check({
        {"unknown tilde key", "\x1b[99~a", {Ch('a')}},
        {"mouse report", "\x1b[<0;12;5Mb", {Ch('b')}},
        {"device attributes", "\x1b[?1;2cc", {Ch('c')}},
        {"focus in", "\x1b[Id", {Ch('d')}},
        {"unknown SS3", "\x1bOze", {Ch('e')}},
        {"modified kitty key", "\x1b[97;5uf", {Ch('f')}},
        {"cut short by a new key", "\x1b[1\x1b[A", {Ext(72)}},
        {"incomplete at the end", "\x1b[2", {}},
        {"CSI alone at the end", "\x1b[", {}},
    });
}

TEST(KeyDecoder, Utf8AndLatin1ToCodePage437) {
    Check({
        {"e acute", "\xc3\xa9", {Ch(130)}},
        {"u umlaut", "\xc3\xbc", {Ch(129)}},
        {"light shade", "\xe2\x96\x91", {Ch(176)}},
        {"pound", "\xc2\xa3", {Ch(156)}},
        {"U umlaut", "\xc3\x9c", {Ch(0x9A)}},
        {"euro has no glyph: refused", "\xe2\x82\xacx", {kRefused, Ch('x')}},
        {"emoji has no glyph: refused", "\xf0\x9f\x98\x80y", {kRefused, Ch('y')}},
        {"o slash has none either", "\xc3\xb8", {kRefused}},
        {"a C1 control is no character", "\xc2\x85z", {Ch('z')}},
        {"stray continuation", "\x80z", {Ch('z')}},
        {"overlong slash", "\xc0\xafz", {Ch('z')}},
        {"broken off", "\xc3z", {Ch('z')}},
        {"cut at the end", "\xe2\x96", {}},
    });
    Check({{"Latin-1 e acute", "\xe9", {Ch(130)}},
           {"C1 control", "\x85z", {Ch('z')}},
           {"Latin-1 copyright sign: refused", "\xa9z", {kRefused, Ch('z')}}},
          false);
}

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
    // Every proper prefix of a one-key sequence asks for more before the
    // timeout, so a key split over two reads is not taken apart.
    for (const std::string& s : {std::string("\x1b[21~"), std::string("\x1b[1;5P"), std::string("\x1bOP"),
                                 std::string("\x1b[[A"), std::string("\x1bx"), std::string("\r\n"),
                                 std::string("\xe2\x96\x91"), std::string("\x1b[15$")}) {
        auto* p = reinterpret_cast<const uint8_t*>(s.data());
        for (size_t n = 1; n < s.size(); ++n) {
            EXPECT_EQ(DecodeKey(p, n, false, true).kind, KeyDecode::kNeedMore) << s.substr(1) << " " << n;
        }
        KeyDecode whole = DecodeKey(p, s.size(), false, true);
        EXPECT_EQ(whole.kind, KeyDecode::kKey) << s.substr(1);
        EXPECT_EQ(whole.used, s.size()) << s.substr(1);
    }
}

// One decode of the input's first key: what it gives and how many bytes it
// takes, at the 32-byte limit of a sequence and far past it.
TEST(KeyDecoder, FirstKeyAndBytesUsed) {
    const std::string esc = "\x1b";
    struct Step {
        const char* what;
        std::string bytes;
        bool final;
        KeyDecode::Kind kind;
        Expect key;
        size_t used;
    };
    const Step steps[] = {
        {"a letter", "ab", false, KeyDecode::kKey, Ch('a'), 1},
        {"CR LF", "\r\nx", false, KeyDecode::kKey, Ch(13), 2},
        {"Alt+x", esc + "xy", false, KeyDecode::kKey, Ext(45), 2},
        {"F10", esc + "[21~x", false, KeyDecode::kKey, Ext(68), 5},
        {"UTF-8 light shade", "\xe2\x96\x91x", false, KeyDecode::kKey, Ch(176), 3},
        {"SS3 Up with 29 digits: 32 bytes", esc + "O" + std::string(29, '1') + "A", false, KeyDecode::kKey,
         Ext(72), 32},
        {"SS3 with 29 digits, 31 bytes, waits", esc + "O" + std::string(29, '1'), false, KeyDecode::kNeedMore,
         Ch(0), 0},
        {"SS3 with 30 digits waits no longer", esc + "O" + std::string(30, '1'), false, KeyDecode::kDropped,
         Ch(0), 32},
        {"SS3 Up with 30 digits: 33 bytes", esc + "O" + std::string(30, '1') + "A", false, KeyDecode::kDropped,
         Ch(0), 32},
        {"256 bytes: SS3 and 254 digits", esc + "O" + std::string(254, '1'), true, KeyDecode::kDropped, Ch(0),
         32},
        {"301 bytes: SS3, 298 digits, A", esc + "O" + std::string(298, '1') + "A", true, KeyDecode::kDropped,
         Ch(0), 32},
        {"CSI F10 with 27 zeros: 32 bytes", esc + "[" + std::string(27, '0') + "21~", false, KeyDecode::kKey,
         Ext(68), 32},
        {"CSI F10 with 28 zeros: 33 bytes", esc + "[" + std::string(28, '0') + "21~", false,
         KeyDecode::kDropped, Ch(0), 32},
        {"301 bytes: CSI, 298 digits, ~", esc + "[" + std::string(298, '1') + "~", true, KeyDecode::kDropped,
         Ch(0), 32},
        {"300 bytes of CSI parameters", esc + "[" + std::string(298, ';'), true, KeyDecode::kDropped, Ch(0),
         32},
    };
    for (const Step& s : steps) {
        const KeyDecode d = DecodeKey(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size(), s.final,
                                      true);
        EXPECT_EQ(int(d.kind), int(s.kind)) << s.what;
        EXPECT_EQ(d.used, s.used) << s.what;
        if (s.kind == KeyDecode::kKey) {
            EXPECT_EQ(d.key.ch, s.key.ch) << s.what;
            EXPECT_EQ(d.key.scan, s.key.scan) << s.what;
        }
    }
}

TEST(KeyRing, HoldsFifteenKeysAndWraps) {
    uint8_t bda[wm::kBdaSize] = {};
    PutLe16(bda + wm::kBdaKeyHead, 0x3A);  // near the end: the ring wraps
    PutLe16(bda + wm::kBdaKeyTail, 0x3A);
    for (int i = 0; i < kRingKeys; ++i) EXPECT_TRUE(RingPush(bda, RingKey{uint8_t('a' + i), 0})) << i;
    EXPECT_FALSE(RingPush(bda, RingKey{'z', 0}));
    EXPECT_EQ(RingCount(bda), kRingKeys);
    EXPECT_EQ(GetLe16(bda + wm::kBdaKeyTail), 0x38);
    EXPECT_EQ(bda[0x1E], 'a' + 2);  // the third key went into the first slot
    RingKey k;
    for (int i = 0; i < kRingKeys; ++i) {
        ASSERT_TRUE(RingPop(bda, k));
        EXPECT_EQ(k.ch, 'a' + i);
    }
    EXPECT_FALSE(RingPop(bda, k));
}

TEST(KeyRing, PointersOutsideTheSlotsCountAsEmpty) {
    for (uint16_t bad : {0x0000, 0x1D, 0x1F, 0x3E, 0xFFFF}) {
        uint8_t bda[wm::kBdaSize] = {};
        PutLe16(bda + wm::kBdaKeyHead, 0x1E);
        PutLe16(bda + wm::kBdaKeyTail, bad);
        EXPECT_EQ(RingCount(bda), 0) << bad;
        EXPECT_TRUE(RingPush(bda, RingKey{'k', 0})) << bad;
        RingKey k;
        ASSERT_TRUE(RingPop(bda, k)) << bad;
        EXPECT_EQ(k.ch, 'k');
    }
}

}  // namespace
}  // namespace wm::host
