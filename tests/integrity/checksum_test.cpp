// The pure parts of the integrity test: the CRC step and table, one block's
// sum, the digit rule, the hexadecimal fields and the summed-length window.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "integrity/integrity.h"
#include "integrity/reference.h"

namespace wm::test {
namespace {

Text T(const std::string& s) {
    Text t;
    t.len = uint8_t(s.size());
    for (size_t i = 0; i < s.size(); ++i) t.ch[i] = uint8_t(s[i]);
    return t;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(Crc16, CatalogueCheckValueOfCrc16Xmodem) {
    const std::string check = "123456789";
    uint16_t reg = 0;
    for (char c : check) reg = Crc16Update(reg, uint8_t(c));
    EXPECT_EQ(reg, 0x31C3);
    // Skip 0 never meets positions 1 to 9, and mask 0 changes nothing.
    EXPECT_EQ(BlockSum(0, 0, 0, Bytes(check), uint16_t(check.size())), 0x31C3);
}

TEST(Crc16, TableIsEachByteShiftedThroughThePolynomial) {
    EXPECT_EQ(CrcTable[0], 0x0000);
    EXPECT_EQ(CrcTable[1], 0x1021);
    EXPECT_EQ(CrcTable[2], 0x2042);
    EXPECT_EQ(CrcTable[3], 0x3063);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(CrcTable[i], BitwiseCrc(0, uint8_t(i))) << "entry " << i;
}

TEST(Crc16, UpdateMatchesTheBitwiseStepForAnyRegister) {
    for (uint32_t reg : {0x0000u, 0xFFFFu, 0x1D0Fu, 0x8408u, 0x31C3u})
        for (int b = 0; b < 256; ++b)
            ASSERT_EQ(Crc16Update(uint16_t(reg), uint8_t(b)), BitwiseCrc(uint16_t(reg), uint8_t(b)))
                << "register " << reg << " byte " << b;
}

TEST(BlockSum, LeavesOutTheSkippedPositionsAndMasksOnce) {
    const std::string noise = Noise(600, 7);
    struct Case {
        const char* what;
        std::string block;
        uint8_t skip;
        uint16_t seed, mask;
        std::string counted;  // the bytes that enter the register
    };
    const Case cases[] = {
        {"nothing skipped", "123456789", 0, 0x1234, 0xFFFF, "123456789"},
        {"first position", "123456789", 1, 0x1234, 0x5A5A, "23456789"},
        {"last position", "123456789", 9, 0xFFFF, 0x0001, "12345678"},
        {"an inner position", "123456789", 5, 0x0000, 0x0000, "12346789"},
        // Only the low 8 bits of the position meet the skip: 44 and 300.
        {"positions 44 and 300", noise.substr(0, 300), 44, 0x8408, 0x3C96,
         noise.substr(0, 43) + noise.substr(44, 255)},
        {"skip 0 meets 256 and 512", noise, 0, 0x1D0F, 0x0F1E,
         noise.substr(0, 255) + noise.substr(256, 255) + noise.substr(512)},
        {"empty block: only the mask", "", 3, 0xABCD, 0x00FF, ""},
    };
    for (const Case& c : cases) {
        uint16_t expected = c.seed;
        for (char b : c.counted) expected = BitwiseCrc(expected, uint8_t(b));
        expected ^= c.mask;
        EXPECT_EQ(BlockSum(c.seed, c.skip, c.mask, Bytes(c.block), uint16_t(c.block.size())), expected) << c.what;
    }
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
