// The CRC step and table, and one block's sum.
#include <gtest/gtest.h>

#include <string>

#include "integrity/reference.h"
#include "integrity/sums.h"

namespace wm::test {
namespace {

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

}  // namespace
}  // namespace wm::test
