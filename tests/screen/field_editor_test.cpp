// The field editor. Each script types one key per batch; when
// the editor waits for the next key the test compares the field's cells
// (characters, and the editing attribute 112), the cursor and the bells.
#include <vector>

#include "screen/field_editor.h"
#include "screen_fixture.h"

namespace wm::screentest {
namespace {

const sim::Key kBs = K(8), kTab = K(9), kEnter = K(13), kCtrlBs = K(127);
const sim::Key kShiftTab = X(15), kHome = X(71), kLeft = X(75), kRight = X(77), kEnd = X(79);
const sim::Key kIns = X(82), kDel = X(83);

constexpr uint8_t kRow = 17, kCol = 12;

struct Step {
    sim::Key key;
    std::string field;  // the field's cells after the key
    int pos;            // cursor column minus the field's column
    int bells;          // bells since the edit began
};

struct Script {
    const char* what;
    std::string start;  // the field's cells before the edit; its length is the width
    std::vector<Step> steps;  // the last key ends the edit
};

std::string Dir56(const std::string& dir) { return dir + std::string(56 - dir.size(), ' '); }

class EditorTest : public ScreenTest {
protected:
    // Draws the start, runs the edit with one batch per key, checks every
    // step while the editor waits, then the state it leaves.
    void RunScript(const Script& s, uint8_t exitAttr = 132) {
        SCOPED_TRACE(s.what);
        Start();
        const uint8_t width = uint8_t(s.start.size());
        WriteAt(T(s.start), kRow, kCol, 132);
        for (const Step& st : s.steps) sim.TypeKey(st.key);
        const int bellsBefore = sim.BellCount();
        int base = -1;  // keys this machine read before the edit
        sim.onKeyWait = [&](sim::SimPc&, int keysReadSoFar) {
            if (base < 0) base = keysReadSoFar;
            const int keysRead = keysReadSoFar - base;
            const std::string field = keysRead == 0 ? s.start : s.steps.at(keysRead - 1).field;
            const int pos = keysRead == 0 ? 0 : s.steps[keysRead - 1].pos;
            const int bells = keysRead == 0 ? 0 : s.steps[keysRead - 1].bells;
            SCOPED_TRACE(testing::Message() << "after key " << keysRead);
            ExpectField(field, 112);
            ExpectCursor(kRow, kCol + pos);
            EXPECT_EQ(sim.BellCount() - bellsBefore, bells);
            EXPECT_EQ(sim.CursorShape(), kCursorColourShown);
        };
        Text buffer = T("left over from before");
        uint8_t lastKey = 0;
        const auto run = sim.Run([&] { EditField(buffer, width, kRow, kCol, exitAttr, lastKey); });
        sim.onKeyWait = nullptr;
        ASSERT_FALSE(run.outOfKeys) << "the edit did not end";
        const Step& last = s.steps.back();
        EXPECT_EQ(S(buffer), last.field);
        EXPECT_EQ(lastKey, last.key.ch != 0 ? last.key.ch : last.key.scan + 128);
        EXPECT_EQ(sim.BellCount() - bellsBefore, last.bells);
        EXPECT_EQ(sim.CursorShape(), kCursorColourHidden);
        Expect(kRow, kCol, last.field, MapAttr(exitAttr));
        CheckScreen();
    }

    void ExpectField(const std::string& field, uint8_t attr) {
        for (size_t i = 0; i < field.size(); ++i) {
            EXPECT_EQ(sim.CharAt(kRow, kCol + int(i)), uint8_t(field[i])) << "field cell " << i;
            EXPECT_EQ(sim.AttrAt(kRow, kCol + int(i)), attr) << "field cell " << i;
        }
    }
};

TEST_F(EditorTest, KeystrokeScripts) {
    const Script scripts[] = {
        {"overwrite fills the field, a sixth letter beeps, Backspace blanks the fifth", "     ",
         {{K('a'), "a    ", 1, 0}, {K('b'), "ab   ", 2, 0}, {K('c'), "abc  ", 3, 0}, {K('d'), "abcd ", 4, 0},
          {K('e'), "abcde", 5, 0}, {K('f'), "abcde", 5, 1}, {kBs, "abcd ", 4, 1}, {kEnter, "abcd ", 4, 1}}},
        {"insert keeps the cursor on the last cell and refuses a sixth letter silently", "     ",
         {{kIns, "     ", 0, 0}, {K('a'), "a    ", 1, 0}, {K('b'), "ab   ", 2, 0}, {K('c'), "abc  ", 3, 0},
          {K('d'), "abcd ", 4, 0}, {K('e'), "abcde", 4, 0}, {K('f'), "abcde", 4, 0}, {kBs, "abcd ", 4, 0},
          {kBs, "abc  ", 3, 0}, {kEnter, "abc  ", 3, 0}}},
        {"insert pushes the rest right while the last cell is an underscore", "ab___",
         {{kIns, "ab___", 0, 0}, {K('x'), "xab__", 1, 0}, {K('y'), "xyab_", 2, 0}, {K('z'), "xyzab", 3, 0},
          {K('w'), "xyzab", 3, 0}, {kEnter, "xyzab", 3, 0}}},
        {"Ins then Left: typing overwrites again", "abc  ",
         {{kEnd, "abc  ", 3, 0}, {kIns, "abc  ", 3, 0}, {kLeft, "abc  ", 2, 0}, {K('x'), "abx  ", 3, 0},
          {kEnter, "abx  ", 3, 0}}},
        {"Del at the first cell of a full field", "abcde",
         {{kDel, "bcde ", 0, 0}, {kDel, "cde  ", 0, 0}, {kEnter, "cde  ", 0, 0}}},
        {"Del right of a filled field does nothing", "     ",
         {{K('1'), "1    ", 1, 0}, {K('2'), "12   ", 2, 0}, {K('3'), "123  ", 3, 0}, {K('4'), "1234 ", 4, 0},
          {K('5'), "12345", 5, 0}, {kDel, "12345", 5, 0}, {kEnter, "12345", 5, 0}}},
        {"Del turns insert off", "abcde",
         {{kRight, "abcde", 1, 0}, {kIns, "abcde", 1, 0}, {kDel, "acde ", 1, 0}, {K('x'), "axde ", 2, 0},
          {kEnter, "axde ", 2, 0}}},
        {"Home after typing; overwrite from the first cell; Left there does nothing", "abc  ",
         {{K('x'), "xbc  ", 1, 0}, {K('y'), "xyc  ", 2, 0}, {kHome, "xyc  ", 0, 0}, {kLeft, "xyc  ", 0, 0},
          {K('Q'), "Qyc  ", 1, 0}, {kEnter, "Qyc  ", 1, 0}}},
        {"Right stops on the last cell", "   ",
         {{kRight, "   ", 1, 0}, {kRight, "   ", 2, 0}, {kRight, "   ", 2, 0}, {K('z'), "  z", 3, 0},
          {kLeft, "  z", 2, 0}, {kEnter, "  z", 2, 0}}},
        {"Backspace inside leaves a gap and does nothing at the first cell", "abcde   ",
         {{kEnd, "abcde   ", 5, 0}, {kLeft, "abcde   ", 4, 0}, {kLeft, "abcde   ", 3, 0}, {kBs, "ab de   ", 2, 0},
          {kHome, "ab de   ", 0, 0}, {kBs, "ab de   ", 0, 0}, {kEnter, "ab de   ", 0, 0}}},
        {"Backspace on a filled last cell blanks it in place", "abcde",
         {{kEnd, "abcde", 4, 0}, {kBs, "abcd ", 4, 0}, {kBs, "abc  ", 3, 0}, {kEnter, "abc  ", 3, 0}}},
        {"End goes after the directory as it stood on entry", Dir56("C:\\WENDMOR"),
         {{kEnd, Dir56("C:\\WENDMOR"), 10, 0}, {K('\\'), Dir56("C:\\WENDMOR\\"), 11, 0},
          {K('X'), Dir56("C:\\WENDMOR\\X"), 12, 0}, {kHome, Dir56("C:\\WENDMOR\\X"), 0, 0},
          {kEnd, Dir56("C:\\WENDMOR\\X"), 10, 0}, {kEnter, Dir56("C:\\WENDMOR\\X"), 10, 0}}},
        {"End on a field full on entry goes to its last cell", std::string(56, 'D'),
         {{kEnd, std::string(56, 'D'), 55, 0}, {kEnter, std::string(56, 'D'), 55, 0}}},
        {"ignored keys change nothing; a typed 199 acts as Home", "ab   ",
         {{kEnd, "ab   ", 2, 0}, {kTab, "ab   ", 2, 0}, {kCtrlBs, "ab   ", 2, 0}, {kShiftTab, "ab   ", 2, 0},
          {K(3), "ab   ", 2, 0}, {X(130), "ab   ", 2, 0}, {K(128), "ab   ", 2, 0}, {K(1), "ab   ", 2, 0},
          {K(199), "ab   ", 0, 0}, {kEnter, "ab   ", 0, 0}}},
        {"characters outside 32 to 126 held on entry stay", "\x01\xB0" "c  ",
         {{kRight, "\x01\xB0" "c  ", 1, 0}, {kRight, "\x01\xB0" "c  ", 2, 0}, {K('x'), "\x01\xB0" "x  ", 3, 0},
          {kEnter, "\x01\xB0" "x  ", 3, 0}}},
        {"Enter on an unchanged 56-cell directory field", Dir56("C:\\WENDMOR"),
         {{kEnter, Dir56("C:\\WENDMOR"), 0, 0}}},
    };
    for (const Script& s : scripts) RunScript(s);
}

// A character from 80h up: on DOS the extended key of that number (9Ah is
// ignored, C4h is F10 and ends the edit); where the PC says the keyboard
// sends code page 437 letters (the host's terminal), a letter like any other.
TEST_F(EditorTest, CharactersFromEightyHexAreLettersOnlyWhereThePcSaysSo) {
    const sim::Key kF10 = X(68);
    RunScript({"DOS: U-umlaut ignored, the line-drawing character ends the edit as F10", "   ",
               {{K(0x9A), "   ", 0, 0}, {K('a'), "a  ", 1, 0}, {K(0xC4), "a  ", 1, 0}}});
    sim.keysAboveAsciiAreLetters = true;
    RunScript({"a terminal: both typed as letters, F10 still ends the edit", "   ",
               {{K(0x9A), "\x9A  ", 1, 0}, {K(0xC4), "\x9A\xC4 ", 2, 0}, {kF10, "\x9A\xC4 ", 2, 0}}});
}

TEST_F(EditorTest, EveryExitKeyEndsTheEditAndIsReturned) {
    std::vector<sim::Key> exits = {K(13), K(14), K(25), K(27), X(72), X(73), X(80), X(81)};
    for (uint8_t scan = 59; scan <= 68; ++scan) exits.push_back(X(scan));  // F1 to F10
    for (const sim::Key& key : exits) {
        SCOPED_TRACE(testing::Message() << "char " << int(key.ch) << " scan " << int(key.scan));
        RunScript(Script{"exit key", "ab   ", {{K('z'), "zb   ", 1, 0}, {key, "zb   ", 1, 0}}}, 7);
    }
}

TEST_F(EditorTest, InsertModeDoesNotSurviveTheCall) {
    RunScript(Script{"first edit", "ab   ", {{kIns, "ab   ", 0, 0}, {kEnter, "ab   ", 0, 0}}});
    // The same cells edited again: typing overwrites.
    Text buffer;
    uint8_t lastKey = 0;
    sim.TypeKey(K('x'));
    sim.TypeKey(kEnter);
    const auto run = sim.Run([&] { EditField(buffer, 5, kRow, kCol, 132, lastKey); });
    ASSERT_FALSE(run.outOfKeys);
    EXPECT_EQ(S(buffer), "xb   ");
}

}  // namespace
}  // namespace wm::screentest
