// The four-sum kernel against the byte-at-a-time BlockSum it replaces:
// identical sums for every block length, skip position and parameter set.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "integrity/reference.h"
#include "integrity/sums.h"

namespace wm {
namespace {

using Params = std::array<SumParameters, 4>;
using Sums = std::array<uint16_t, 4>;

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = uint8_t(rng());
    return bytes;
}

Sums FourBlockSums(const Sums& start, const Params& params, const uint8_t* block, uint16_t count) {
    Sums sums;
    for (size_t k = 0; k < 4; ++k)
        sums[k] = BlockSum(start[k], params[k].skip, params[k].mask, block, count);
    return sums;
}

Sums Kernel(const Sums& start, const Params& params, const uint8_t* block, uint16_t count) {
    uint16_t sums[4] = {start[0], start[1], start[2], start[3]};
    const SumParameters p[4] = {params[0], params[1], params[2], params[3]};
    BlockSums(sums, p, block, count);
    return {sums[0], sums[1], sums[2], sums[3]};
}

Params WithSkips(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    Params p;
    const uint8_t skips[4] = {a, b, c, d};
    for (size_t k = 0; k < 4; ++k) p[k] = {kSumParameters[k].seed, skips[k], kSumParameters[k].mask};
    return p;
}

Params Released() { return {kSumParameters[0], kSumParameters[1], kSumParameters[2], kSumParameters[3]}; }

std::string Describe(const Params& p, uint16_t count) {
    return "skips " + std::to_string(p[0].skip) + "," + std::to_string(p[1].skip) + "," +
           std::to_string(p[2].skip) + "," + std::to_string(p[3].skip) + " count " + std::to_string(count);
}

// Every block length that meets an edge of the kernel (its 8-byte steps, a
// 256-byte stretch, the full block, the longest count) against skips at
// the start, the end and both sides of a step edge, several sums leaving
// out bytes of one step, and the released set.
TEST(BlockSums, EqualsFourBlockSumCallsAtEveryEdge) {
    const std::vector<uint16_t> counts = {0,   1,   2,   6,   7,    8,    9,    15,    16,    17,    63,   64,
                                          65,  127, 128, 129, 248,  249,  254,  255,   256,   257,   263,  511,
                                          512, 513, 767, 1001, 4097, 8191, 16383, 16384, 16385, 65535};
    const std::vector<Params> paramSets = {
        Released(),
        WithSkips(0, 1, 255, 254),  // the stretch's last, first and next-to-last bytes
        WithSkips(8, 9, 16, 17),    // either side of a step edge
        WithSkips(248, 249, 0, 128),
        WithSkips(5, 5, 6, 5),  // several sums leaving bytes of one step out
        WithSkips(64, 64, 64, 64),
    };
    const auto block = RandomBytes(65535, 1);
    const Sums start = {0x0000, 0xFFFF, 0x1D0F, 0x8408};
    for (const auto& params : paramSets)
        for (uint16_t count : counts)
            EXPECT_EQ(Kernel(start, params, block.data(), count), FourBlockSums(start, params, block.data(), count))
                << Describe(params, count);
}

// Random parameter sets, starting sums, lengths and bytes, also where the
// block does not start on an aligned address.
TEST(BlockSums, EqualsFourBlockSumCallsOnRandomBlocks) {
    std::mt19937 rng(2);
    const auto data = RandomBytes(kSumBlockSize + 8, 3);
    for (int round = 0; round < 600; ++round) {
        Params params;
        Sums start;
        for (size_t k = 0; k < 4; ++k) {
            params[k] = {uint16_t(rng()), uint8_t(rng()), uint16_t(rng())};
            start[k] = uint16_t(rng());
        }
        const uint16_t count = uint16_t(rng() % (kSumBlockSize + 1));
        const uint8_t* block = data.data() + rng() % 8;
        ASSERT_EQ(Kernel(start, params, block, count), FourBlockSums(start, params, block, count))
            << Describe(params, count) << " round " << round;
    }
}

// The bytes a sum leaves out really are left out: changing the skipped byte
// moves every other sum and not that one.
TEST(BlockSums, IgnoresOnlyEachSumsOwnSkippedBytes) {
    const Params params = Released();
    const auto block = RandomBytes(1000, 4);
    const Sums start = test::Seeds();
    const Sums before = Kernel(start, params, block.data(), uint16_t(block.size()));
    for (size_t k = 0; k < 4; ++k) {
        auto changed = block;
        const size_t position = params[k].skip + 256;  // in-block position, from 1
        changed[position - 1] ^= 0x5A;
        const Sums after = Kernel(start, params, changed.data(), uint16_t(changed.size()));
        for (size_t j = 0; j < 4; ++j) {
            if (j == k)
                EXPECT_EQ(after[j], before[j]) << "sum " << j << " skipping position " << position;
            else
                EXPECT_NE(after[j], before[j]) << "sum " << j << " with position " << position << " changed";
        }
    }
}

// A whole archive stretch summed block by block, as the integrity test
// does, against the sums worked out bit by bit from the polynomial.
TEST(BlockSums, ChainedOverBlocksGivesTheArchiveSums) {
    for (size_t length : {size_t(0), size_t(16385), size_t(3 * 16384 + 777)}) {
        const auto bytes = RandomBytes(length, 5);
        uint16_t sums[4] = {kSumParameters[0].seed, kSumParameters[1].seed, kSumParameters[2].seed,
                            kSumParameters[3].seed};
        for (size_t start = 0; start < length; start += kSumBlockSize) {
            const size_t n = length - start < size_t(kSumBlockSize) ? length - start : size_t(kSumBlockSize);
            BlockSums(sums, bytes.data() + start, uint16_t(n));
        }
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(test::AsSums(sums), test::ReferenceSums(text, length)) << "length " << length;
    }
}

}  // namespace
}  // namespace wm
