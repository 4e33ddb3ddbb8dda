// The four-sum kernels against the byte-at-a-time BlockSum they replace:
// identical sums for every block length, alignment, skip position,
// parameter set and kind of data. Each kernel is run on its own (the
// portable one forced, the two carry-less multiplication ones where the CPU
// has what they need), and so is BlockSums, which chooses between them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "integrity/reference.h"
#include "integrity/sum_kernels.h"
#include "integrity/sums.h"

namespace wm {
namespace {

using Params = std::array<SumParameters, 4>;
using Sums = std::array<uint16_t, 4>;
using KernelFunction = void (*)(uint16_t (&)[4], const SumParameters (&)[4], const uint8_t*, uint16_t);

struct Kernel {
    const char* name;
    KernelFunction run;
    bool (*available)();
    const char* needs;  // what a CPU without it lacks
};

// Failure messages name the kernel.
void PrintTo(const Kernel& kernel, std::ostream* out) { *out << kernel.name; }

bool Always() { return true; }

const Kernel kKernels[] = {
    {"chosen", static_cast<KernelFunction>(BlockSums), Always, ""},
    {"portable", BlockSumsPortable, Always, ""},
#if WM_X86_SUM_KERNELS
    {"pclmul", BlockSumsPclmul, PclmulAvailable, "PCLMULQDQ and SSSE3"},
    {"vpclmul", BlockSumsVpclmul, VpclmulAvailable,
     "VPCLMULQDQ, AVX2 and the YMM registers saved by the OS (cpuid leaf 1 OSXSAVE and AVX, XCR0 bits 1 and 2), "
     "besides PCLMULQDQ and SSSE3"},
#endif
};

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

Params WithSkips(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    Params p;
    const uint8_t skips[4] = {a, b, c, d};
    for (size_t k = 0; k < 4; ++k) p[k] = {kSumParameters[k].seed, skips[k], kSumParameters[k].mask};
    return p;
}

Params Released() { return {kSumParameters[0], kSumParameters[1], kSumParameters[2], kSumParameters[3]}; }

// Skips that meet the edges of both kernels' steps (8 and 16 bytes) and of
// the 256-byte stretch, and several sums skipping within one step.
const std::vector<Params>& SkipSets() {
    static const std::vector<Params> sets = {
        Released(),
        WithSkips(0, 1, 255, 254),  // the stretch's last, first and next-to-last bytes
        WithSkips(8, 9, 16, 17),    // either side of a step edge
        WithSkips(248, 249, 0, 128),
        WithSkips(5, 5, 6, 5),  // several sums leaving bytes of one step out
        WithSkips(64, 64, 64, 64),
        WithSkips(1, 2, 3, 4),       // four neighbours, one lane
        WithSkips(16, 32, 48, 0),    // the last byte of a lane each
        WithSkips(17, 33, 241, 81),  // the first byte of a lane each
        WithSkips(250, 130, 70, 10),  // later sums in earlier lanes
    };
    return sets;
}

const Sums kStart = {0x0000, 0xFFFF, 0x1D0F, 0x8408};

std::string Describe(const Params& p, size_t count) {
    return "skips " + std::to_string(p[0].skip) + "," + std::to_string(p[1].skip) + "," +
           std::to_string(p[2].skip) + "," + std::to_string(p[3].skip) + " count " + std::to_string(count);
}

class FourSumKernel : public testing::TestWithParam<Kernel> {
protected:
    void SetUp() override {
        if (!GetParam().available())
            GTEST_SKIP() << "the " << GetParam().name << " kernel needs " << GetParam().needs << ", which this CPU lacks";
    }

    Sums Run(const Sums& start, const Params& params, const uint8_t* block, size_t count) const {
        uint16_t sums[4] = {start[0], start[1], start[2], start[3]};
        const SumParameters p[4] = {params[0], params[1], params[2], params[3]};
        GetParam().run(sums, p, block, uint16_t(count));
        return {sums[0], sums[1], sums[2], sums[3]};
    }

    // The kernel against four BlockSum calls; true when they agree.
    bool Agrees(const Sums& start, const Params& params, const uint8_t* block, size_t count,
                const std::string& what) const {
        const Sums fast = Run(start, params, block, count);
        const Sums reference = FourBlockSums(start, params, block, uint16_t(count));
        EXPECT_EQ(fast, reference) << what << ": " << Describe(params, count);
        return fast == reference;
    }
};

// Block lengths that meet an edge of a kernel (its 8- and 16-byte steps, a
// 256-byte stretch, the full block, the longest count) for every skip set.
TEST_P(FourSumKernel, EqualsFourBlockSumCallsAtEveryEdge) {
    const std::vector<uint16_t> counts = {0,   1,   2,   6,   7,    8,    9,    15,    16,    17,    63,   64,
                                          65,  127, 128, 129, 248,  249,  254,  255,   256,   257,   263,  511,
                                          512, 513, 767, 1001, 4097, 8191, 16383, 16384, 16385, 65535};
    const auto block = RandomBytes(65535, 1);
    for (const auto& params : SkipSets())
        for (uint16_t count : counts) Agrees(kStart, params, block.data(), count, "edge");
}

// Every count modulo 256 (so every one modulo 16 and 8), after no, one and
// 63 whole stretches, up to the full block of 16,384.
TEST_P(FourSumKernel, EqualsFourBlockSumCallsForEveryCountModulo256) {
    const auto block = RandomBytes(kSumBlockSize, 6);
    for (const auto& params : {SkipSets()[0], SkipSets()[1], SkipSets()[7]})
        for (size_t stretches : {0, 1, 63})
            for (size_t rest = 0; rest < 256; ++rest)
                if (!Agrees(kStart, params, block.data(), stretches * 256 + rest, "count")) return;
    Agrees(kStart, SkipSets()[0], block.data(), kSumBlockSize, "full block");
}

// The block at every address modulo 32: the kernels load whole steps, and
// no CPU may be asked for aligned ones.
TEST_P(FourSumKernel, EqualsFourBlockSumCallsAtEveryAlignment) {
    const auto data = RandomBytes(kSumBlockSize + 32, 7);
    for (size_t shift = 0; shift < 32; ++shift)
        for (size_t count : {size_t(kSumBlockSize), size_t(16383), size_t(4111), size_t(300), size_t(31)})
            for (const auto& params : {SkipSets()[0], SkipSets()[2]})
                Agrees(kStart, params, data.data() + shift, count, "address +" + std::to_string(shift));
}

// Patterns that random data hides faults in: zeros and ones (a byte lost or
// doubled changes nothing but the length), a byte's position as its value
// (a byte taken from the wrong place), one set bit (each position's weight
// on its own), and a different byte in each stretch.
TEST_P(FourSumKernel, EqualsFourBlockSumCallsOnPatternedData) {
    struct Pattern {
        const char* name;
        uint8_t (*byte)(size_t at);
    };
    const Pattern patterns[] = {
        {"zeros", [](size_t) { return uint8_t(0x00); }},
        {"ones", [](size_t) { return uint8_t(0xFF); }},
        {"position", [](size_t at) { return uint8_t(at); }},
        {"position reversed", [](size_t at) { return uint8_t(255 - at % 256); }},
        {"a bit at 5000", [](size_t at) { return uint8_t(at == 5000 ? 0x01 : 0x00); }},
        {"a bit at 255", [](size_t at) { return uint8_t(at == 255 ? 0x80 : 0x00); }},
        {"stretch number", [](size_t at) { return uint8_t(at / 256 * 37); }},
    };
    std::vector<uint8_t> block(kSumBlockSize);
    for (const Pattern& pattern : patterns) {
        for (size_t at = 0; at < block.size(); ++at) block[at] = pattern.byte(at);
        for (const auto& params : SkipSets())
            for (size_t count : {size_t(kSumBlockSize), size_t(16383), size_t(1000)})
                Agrees(kStart, params, block.data(), count, pattern.name);
    }
}

// Random parameter sets, starting sums, lengths and bytes, also where the
// block does not start on an aligned address.
TEST_P(FourSumKernel, EqualsFourBlockSumCallsOnRandomBlocks) {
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
        if (!Agrees(start, params, block, count, "round " + std::to_string(round))) return;
    }
}

// The bytes a sum leaves out really are left out: changing the skipped byte
// moves every other sum and not that one.
TEST_P(FourSumKernel, IgnoresOnlyEachSumsOwnSkippedBytes) {
    const Params params = Released();
    for (size_t length : {size_t(1000), size_t(kSumBlockSize)}) {
        const auto block = RandomBytes(length, 4);
        const Sums start = test::Seeds();
        const Sums before = Run(start, params, block.data(), block.size());
        for (size_t k = 0; k < 4; ++k) {
            auto changed = block;
            const size_t position = params[k].skip + 256;  // in-block position, from 1
            changed[position - 1] ^= 0x5A;
            const Sums after = Run(start, params, changed.data(), changed.size());
            for (size_t j = 0; j < 4; ++j) {
                if (j == k)
                    EXPECT_EQ(after[j], before[j]) << "sum " << j << " skipping position " << position;
                else
                    EXPECT_NE(after[j], before[j]) << "sum " << j << " with position " << position << " changed";
            }
        }
    }
}

// A whole archive stretch summed block by block, as the integrity test
// does, against the sums worked out bit by bit from the polynomial.
TEST_P(FourSumKernel, ChainedOverBlocksGivesTheArchiveSums) {
    for (size_t length : {size_t(0), size_t(16385), size_t(3 * 16384 + 777)}) {
        const auto bytes = RandomBytes(length, 5);
        uint16_t sums[4] = {kSumParameters[0].seed, kSumParameters[1].seed, kSumParameters[2].seed,
                            kSumParameters[3].seed};
        for (size_t start = 0; start < length; start += kSumBlockSize) {
            const size_t n = length - start < size_t(kSumBlockSize) ? length - start : size_t(kSumBlockSize);
            GetParam().run(sums, kSumParameters, bytes.data() + start, uint16_t(n));
        }
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(test::AsSums(sums), test::ReferenceSums(text, length)) << "length " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, FourSumKernel, testing::ValuesIn(kKernels),
                         [](const testing::TestParamInfo<Kernel>& info) { return std::string(info.param.name); });

// The register after a run of bytes, as the carry-less kernel turns its
// values back into registers: the byte-at-a-time step, for every length
// around the eight-byte step.
TEST(Crc16Bytes, EqualsTheByteAtATimeStep) {
    const auto bytes = RandomBytes(40, 8);
    for (uint16_t reg : {uint16_t(0x0000), uint16_t(0xFFFF), uint16_t(0x1D0F)})
        for (uint16_t n = 0; n <= bytes.size(); ++n) {
            uint16_t expected = reg;
            for (uint16_t i = 0; i < n; ++i) expected = Crc16Update(expected, bytes[i]);
            EXPECT_EQ(Crc16Bytes(reg, bytes.data(), n), expected) << "register " << reg << " length " << n;
        }
}

#if WM_X86_SUM_KERNELS
// Which kernel a CPU gets from what cpuid and XGETBV report: the 256-bit
// one only with every feature it needs and the YMM registers saved by the
// OS, the 128-bit one with PCLMULQDQ and SSSE3, else the portable one.
TEST(FastestKernelFor, TakesEachKernelOnlyWithAllItNeeds) {
    constexpr uint32_t kPclmulqdq = 1u << 1, kSsse3 = 1u << 9, kOsxsave = 1u << 27, kAvx = 1u << 28;
    constexpr uint32_t kAvx2 = 1u << 5, kVpclmulqdq = 1u << 10;
    constexpr uint32_t kLeaf1 = kPclmulqdq | kSsse3 | kOsxsave | kAvx;
    constexpr uint64_t kSseAvxState = 0b110, kX87 = 0b1;
    struct Case {
        const char* what;
        X86Features features;
        X86Kernel expected;
    };
    const Case cases[] = {
        {"everything", {7, kLeaf1, kAvx2, kVpclmulqdq, kX87 | kSseAvxState}, X86Kernel::kVpclmul},
        {"a later CPU, more bits set", {0x20, ~0u, ~0u, ~0u, ~uint64_t(0)}, X86Kernel::kVpclmul},
        {"no VPCLMULQDQ", {7, kLeaf1, kAvx2, 0, kSseAvxState}, X86Kernel::kPclmul},
        {"no AVX2", {7, kLeaf1, 0, kVpclmulqdq, kSseAvxState}, X86Kernel::kPclmul},
        {"no AVX", {7, kLeaf1 & ~kAvx, kAvx2, kVpclmulqdq, kSseAvxState}, X86Kernel::kPclmul},
        {"OS without XSAVE", {7, kLeaf1 & ~kOsxsave, kAvx2, kVpclmulqdq, kSseAvxState}, X86Kernel::kPclmul},
        {"OS saves no YMM state", {7, kLeaf1, kAvx2, kVpclmulqdq, kX87 | 0b010}, X86Kernel::kPclmul},
        {"OS saves no XMM state", {7, kLeaf1, kAvx2, kVpclmulqdq, kX87 | 0b100}, X86Kernel::kPclmul},
        {"no leaf 7", {6, kLeaf1, kAvx2, kVpclmulqdq, kSseAvxState}, X86Kernel::kPclmul},
        {"VPCLMULQDQ without PCLMULQDQ", {7, kLeaf1 & ~kPclmulqdq, kAvx2, kVpclmulqdq, kSseAvxState},
         X86Kernel::kPortable},
        {"no SSSE3", {7, kLeaf1 & ~kSsse3, kAvx2, kVpclmulqdq, kSseAvxState}, X86Kernel::kPortable},
        {"PCLMULQDQ and SSSE3 alone", {1, kPclmulqdq | kSsse3, 0, 0, 0}, X86Kernel::kPclmul},
        {"nothing", {1, 0, 0, 0, 0}, X86Kernel::kPortable},
    };
    for (const Case& c : cases) EXPECT_EQ(FastestKernelFor(c.features), c.expected) << c.what;
}
#endif

}  // namespace
}  // namespace wm
