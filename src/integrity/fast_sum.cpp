// The four sums of one block in one pass, eight bytes per table step: the
// kernel of every target, and the choice of a faster one where the CPU
// has it (fast_sum_pclmul.cpp, fast_sum_vpclmul.cpp).
//
// The CRC is linear: the register after a run of bytes is the XOR of one
// table entry per byte (the entry for that byte followed by as many zero
// bytes as come after it in the run), with the starting register counting
// as the run's first two bytes. So each eight-byte chunk is folded once for
// all four sums, and each sum adds only the two entries for its own
// register. A chunk holding a sum's skipped byte is folded again for that
// sum from its seven other bytes; that happens once per 256 bytes per sum.
#include "integrity/sum_kernels.h"

namespace wm {
namespace {

constexpr int kChunk = 8;                        // bytes per table step
constexpr int kChunksPerStretch = 256 / kChunk;  // skips repeat every 256 bytes

// kSlice.t[j][b]: the register, from 0, after byte b and then j zero bytes.
struct SliceTables {
    uint16_t t[kChunk][256];
};

constexpr uint16_t ByteFromZero(uint8_t byte) {
    uint16_t reg = uint16_t(byte << 8);
    for (int bit = 0; bit < 8; ++bit) reg = uint16_t(reg & 0x8000 ? (reg << 1) ^ 0x1021 : reg << 1);
    return reg;
}

constexpr SliceTables MakeSliceTables() {
    SliceTables s{};
    for (int b = 0; b < 256; ++b) s.t[0][b] = ByteFromZero(uint8_t(b));
    for (int j = 1; j < kChunk; ++j)
        for (int b = 0; b < 256; ++b) {
            const uint16_t prev = s.t[j - 1][b];
            s.t[j][b] = uint16_t(s.t[0][prev >> 8] ^ (prev << 8));
        }
    return s;
}

constexpr SliceTables kSlice = MakeSliceTables();

// Register reg after n bytes (n <= kChunk), one table entry per byte.
uint16_t FoldBytes(uint16_t reg, const uint8_t* m, int n) {
    if (n == 0) return reg;
    if (n == 1) return uint16_t(kSlice.t[0][(reg >> 8) ^ m[0]] ^ (reg << 8));
    uint16_t r = uint16_t(kSlice.t[n - 1][m[0] ^ (reg >> 8)] ^ kSlice.t[n - 2][m[1] ^ (reg & 0xFF)]);
    for (int i = 2; i < n; ++i) r = uint16_t(r ^ kSlice.t[n - 1 - i][m[i]]);
    return r;
}

// As FoldBytes, leaving out m[leaveOut] (no byte when leaveOut is outside 0..n-1).
uint16_t FoldWithout(uint16_t reg, const uint8_t* m, int n, int leaveOut) {
    uint8_t kept[kChunk];
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (i != leaveOut) kept[count++] = m[i];
    return FoldBytes(reg, kept, count);
}

// A whole chunk whose bytes alone fold to g, from register reg. Inlined
// even in a size-optimised build: a call here would cost more than the step.
[[gnu::always_inline]] inline uint32_t Advance(uint32_t reg, uint32_t g) {
    return g ^ kSlice.t[kChunk - 1][reg >> 8] ^ kSlice.t[kChunk - 2][reg & 0xFF];
}

// The eight bytes of a chunk folded from register 0.
static_assert(kChunk == 8, "FoldChunk reads eight bytes");
[[gnu::always_inline]] inline uint32_t FoldChunk(const uint8_t* p) {
    return uint32_t(kSlice.t[7][p[0]]) ^ kSlice.t[6][p[1]] ^ kSlice.t[5][p[2]] ^ kSlice.t[4][p[3]] ^
           kSlice.t[3][p[4]] ^ kSlice.t[2][p[5]] ^ kSlice.t[1][p[6]] ^ kSlice.t[0][p[7]];
}

// n chunks that no sum leaves a byte out of: one fold shared by all four.
// Four registers named, not indexed, so that they stay in registers even
// in a size-optimised build.
void PlainChunks(uint32_t (&regs)[4], const uint8_t* p, unsigned n) {
    uint32_t r0 = regs[0], r1 = regs[1], r2 = regs[2], r3 = regs[3];
    for (; n > 0; --n, p += kChunk) {
        const uint32_t g = FoldChunk(p);
        r0 = Advance(r0, g);
        r1 = Advance(r1, g);
        r2 = Advance(r2, g);
        r3 = Advance(r3, g);
    }
    regs[0] = r0;
    regs[1] = r1;
    regs[2] = r2;
    regs[3] = r3;
}

}  // namespace

uint16_t Crc16Bytes(uint16_t reg, const uint8_t* bytes, uint16_t count) {
    for (; count >= kChunk; count = uint16_t(count - kChunk), bytes += kChunk)
        reg = uint16_t(Advance(reg, FoldChunk(bytes)));
    // Byte by byte, not by FoldBytes: a second caller would take FoldBytes
    // out of line in the DOS kernel.
    for (; count > 0; --count) reg = Crc16Update(reg, *bytes++);
    return reg;
}

void BlockSumsPortable(uint16_t (&sums)[4], const SumParameters (&params)[4], const uint8_t* block,
                       uint16_t count) {
    // Where in a 256-byte stretch each sum leaves its byte out: in-block
    // position p (from 1) with low 8 bits equal to skip is offset p - 1, so
    // skip 0 is the stretch's last byte.
    int skipChunk[4];
    int skipOffset[4];
    uint8_t skippersIn[kChunksPerStretch] = {};
    for (int k = 0; k < 4; ++k) {
        const int offset = uint8_t(params[k].skip - 1);
        skipChunk[k] = offset / kChunk;
        skipOffset[k] = offset % kChunk;
        skippersIn[skipChunk[k]] = uint8_t(skippersIn[skipChunk[k]] | (1 << k));
    }
    // plainRun[i]: chunks from chunk i of a stretch up to the next one that
    // some sum leaves a byte out of (0 for such a chunk), round the stretch.
    uint8_t plainRun[kChunksPerStretch];
    int run = 0;
    for (int i = 2 * kChunksPerStretch - 1; i >= 0; --i) {
        run = skippersIn[i % kChunksPerStretch] ? 0 : run + 1;
        if (i < kChunksPerStretch) plainRun[i] = uint8_t(run);
    }

    uint32_t regs[4] = {sums[0], sums[1], sums[2], sums[3]};
    const unsigned chunks = count / kChunk;
    unsigned c = 0;
    while (c < chunks) {
        unsigned plain = plainRun[c % kChunksPerStretch];
        if (plain > chunks - c) plain = chunks - c;
        PlainChunks(regs, block + c * kChunk, plain);
        c += plain;
        if (c == chunks) break;
        const uint8_t* p = block + c * kChunk;
        const uint32_t g = FoldChunk(p);
        const uint8_t skippers = skippersIn[c % kChunksPerStretch];
        for (int k = 0; k < 4; ++k)
            regs[k] = skippers & (1 << k) ? FoldWithout(regs[k], p, kChunk, skipOffset[k]) : Advance(regs[k], g);
        ++c;
    }

    // The last count mod 8 bytes: a sum's skipped byte is among them only
    // when this partial chunk is its chunk of the stretch.
    const int tail = count % kChunk;
    const uint8_t* p = block + chunks * kChunk;
    const int tailChunk = int(chunks % kChunksPerStretch);
    for (int k = 0; k < 4; ++k) {
        const int leaveOut = skipChunk[k] == tailChunk ? skipOffset[k] : -1;
        sums[k] = uint16_t(FoldWithout(regs[k], p, tail, leaveOut) ^ params[k].mask);
    }
}

void BlockSums(uint16_t (&sums)[4], const SumParameters (&params)[4], const uint8_t* block, uint16_t count) {
#if WM_X86_SUM_KERNELS
    switch (FastestX86Kernel()) {
    case X86Kernel::kVpclmul: return BlockSumsVpclmul(sums, params, block, count);
    case X86Kernel::kPclmul: return BlockSumsPclmul(sums, params, block, count);
    case X86Kernel::kPortable: break;
    }
#endif
    BlockSumsPortable(sums, params, block, count);
}

}  // namespace wm
