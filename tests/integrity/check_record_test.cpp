// The check record's fields as the release check reads them: the digit
// rule, the hexadecimal fields, the summed-length window; and the archive's
// name.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "integrity/release_check.h"

namespace wm::test {
namespace {

Text T(const std::string& s) {
    Text t;
    t.len = uint8_t(s.size());
    for (size_t i = 0; i < s.size(); ++i) t.ch[i] = uint8_t(s[i]);
    return t;
}

TEST(HexDigit, EveryCodeHasAValue) {
    struct Case {
        int code, value;
    };
    const Case cases[] = {
        {0, -48},   {' ', -16}, {'/', -1},  {'0', 0},   {'9', 9},   {':', 3},   {'@', 9},
        {'A', 10},  {'F', 15},  {'a', 10},  {'f', 15},  {'G', 16},  {'g', 16},  {'Z', 35},
        {'z', 35},  {'[', 36},  {'`', 41},  {'{', 68},  {127, 72},  {128, 73},  {255, 200},
    };
    for (const Case& c : cases) EXPECT_EQ(HexDigitValue(uint8_t(c.code)), c.value) << "code " << c.code;
}

TEST(HexFields, DigitsMostSignificantFirstWrappingIn32Bits) {
    struct Case {
        std::string text;
        int32_t value;
    };
    const Case cases[] = {
        {"", 0},
        {"00002", 2},
        {"FFFFF", 0xFFFFF},
        {"fFfFf", 0xFFFFF},
        {"a1b2c", 0xA1B2C},
        {"G0000", 0x100000},
        {"12G4", 0x1304},
        {" 000", -16 * 4096},
        {"7FFFFFFF", INT32_MAX},
        {"80000000", INT32_MIN},
        {"FFFFFFFF", -1},
        {"100000005", 5},  // the leading 1 is shifted out
        {std::string(5, char(255)), 200 * 0x11111},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseHexLong(T(c.text)), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ParseHexWord(T(c.text)), uint16_t(c.value)) << '"' << c.text << '"';
    }
    EXPECT_EQ(ParseHexWord(T("1 34")), 0x0034);  // 0x1000 - 16 * 0x100 + 0x34
    EXPECT_EQ(ParseHexWord(T("12345")), 0x2345);
}

TEST(SummedLength, TheFieldLessTwoWithinTheWindowElseTheWholeArchive) {
    struct Case {
        int32_t field, size, summed;
    };
    const int32_t S = 20070;
    const Case cases[] = {
        {S - 8192 + 2, S, S - 8192},  // the lower bound is kept
        {S - 8193 + 2, S, S},         // one below it sums the whole archive
        {S + 2, S, S},                // the upper bound is kept
        {S + 1 + 2, S, S},            // one above it: the whole archive
        {S - 70 + 2, S, S - 70},      // what the release process writes
        {2, 5000, 0},                 // small archives may sum nothing,
        {1, 5000, -1},                // and below nothing is in the window too
        {100 - 8192 + 2, 100, 100 - 8192},
        {100 - 8193 + 2, 100, 100},
        {INT32_MIN + 1, S, S},        // less 2 wraps to the largest value
        {INT32_MIN, S, S},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowedSummedLength(c.field, c.size), c.summed) << "field " << c.field << " size " << c.size;
}

TEST(ReleaseArchive, NameIsNineCharactersOfTheProgramAndZip) {
    EXPECT_TRUE(Equal(ReleaseArchiveName(), "WM3000A3.ZIP"));
}

}  // namespace
}  // namespace wm::test
