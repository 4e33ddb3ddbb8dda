// What the two carry-less multiplication kernels share: the arithmetic, the
// loop over a block's stretches, written once for sixteen bytes per step
// (fast_sum_pclmul.cpp) and for thirty-two (fast_sum_vpclmul.cpp), and the
// block's end.
//
// Read as a polynomial over GF(2), first byte highest, a run of bytes M
// takes the register from R to (R * x^(8n) + M * x^16) mod P. A 128-bit
// value A stands for the register A * x^16 mod P (the CRC of its sixteen
// bytes from register 0), and A * x^n + D costs two multiplications: A's
// 64-bit halves by x^n and x^(n+64) mod P, then D XORed in.
//
// Sum k keeps 255 bytes of each 256-byte stretch, so it is
// sum over stretches j of x^(2040 * (stretches after j)) * (the stretch
// without its skipped byte), and a stretch without the byte at offset s is
// x^-8 * (its bytes before s) + (its bytes after s), each in its place in
// the stretch. So each of the sixteen lanes of a stretch is summed over all
// the block's stretches once, shared by the four sums (lane := lane *
// x^2040 + its bytes), and so is each sum's view of the lane holding its
// skipped byte: that lane without the byte, the bytes before it moved one
// place on (the x^-8). Sixteen lanes and four views: twenty steps of two
// multiplications per stretch, whatever the skips. Only at the end of the
// block does each sum put its lanes together, in their places, its view in
// its skipped byte's lane, the lanes before it by x^-8.
//
// Included by the two kernels only, each under the target pragma of its
// instruction set, so that the loop is compiled once for each. Without
// intrinsics headers, which reach for the C library: GCC's vector builtins.
#pragma once

#include "integrity/sum_kernels.h"

#if WM_X86_SUM_KERNELS

namespace wm::fold {

using Lane = long long __attribute__((vector_size(16)));
using ByteOrder = char __attribute__((vector_size(16)));

constexpr int kLane = 16;
constexpr int kStretch = 256;  // skips repeat every 256 bytes
constexpr int kLanesPerStretch = kStretch / kLane;
constexpr int kSums = 4;
// What the loop sums: every lane of the stretch, then each sum's view.
constexpr int kFolded = kLanesPerStretch + kSums;
constexpr uint32_t kPoly = 0x11021;

// a * b mod P.
constexpr uint16_t MulMod(uint16_t a, uint16_t b) {
    uint32_t product = 0;
    for (int bit = 15; bit >= 0; --bit) {
        product <<= 1;
        if (product & 0x10000) product ^= kPoly;
        if (b >> bit & 1) product ^= a;
    }
    return uint16_t(product);
}

// x^-1 mod P is x^15 + x^11 + x^4, as x * (x^15 + x^11 + x^4) = P + 1.
constexpr uint16_t kXInverse = 0x8810;
static_assert(MulMod(kXInverse, 2) == 1, "x^-1 times x is 1");

// x^n mod P, for any n.
constexpr uint16_t XPow(int n) {
    uint16_t r = 1;
    for (int i = 0; i < n; ++i) r = MulMod(r, 2);
    for (int i = 0; i > n; --i) r = MulMod(r, kXInverse);
    return r;
}

// The multipliers that move a value on by n bits: low half by x^n, high
// half by x^(n+64).
constexpr Lane ShiftBy(int n) { return Lane{XPow(n), XPow(n + 64)}; }

constexpr Lane kNextStretch = ShiftBy(8 * (kStretch - 1));  // a sum keeps 255 bytes of each

// Memory order to polynomial order: a lane's first byte is its highest.
constexpr ByteOrder kReversed = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

// Where each sum leaves its byte out: the lane, and the byte order that
// takes that lane into polynomial order as the sum sees it.
struct Views {
    uint8_t lane[kSums];
    ByteOrder order[kSums];
};

Views CutViews(const SumParameters (&params)[4]);

// The sums at the end of the block, from what the loop summed over its
// whole stretches; its last count mod 256 bytes are summed here.
void FinishBlock(uint16_t (&sums)[4], const SumParameters (&params)[4], const Views& views,
                 const Lane (&folded)[kFolded], const uint8_t* block, uint16_t count);

// part repeated across a Vector.
template <typename Vector, typename Part>
Vector Repeated(Part part) {
    Vector v;
    for (unsigned at = 0; at < sizeof v; at += sizeof part) __builtin_memcpy(reinterpret_cast<char*>(&v) + at, &part, sizeof part);
    return v;
}

// A vector from any address: no CPU may be asked for aligned ones.
template <typename Vector>
[[gnu::always_inline]] inline Vector Loaded(const uint8_t* at) {
    Vector v;
    __builtin_memcpy(&v, at, sizeof v);
    return v;
}

// The loop over the stretches, Width::Vector holding one or two lanes.
// Width gives Gather (the lanes named, one per part of the vector), Shuffle (pshufb within each lane)
// and Step (a * x^n + d, in each lane), and Leave, what its registers need
// before the SSE code of the block's end runs. Every loop over the vectors is
// unrolled, even in a size-optimised build, so that the sums stay in
// registers and no copy goes through rep movs, whose start-up would cost
// a good part of a block.
template <typename Width>
void FoldStretches(Lane (&folded)[kFolded], const Views& views, const uint8_t* block, unsigned stretches) {
    using Vector = typename Width::Vector;
    using Order = typename Width::Order;
    constexpr int kWidth = sizeof(Vector) / kLane;
    constexpr int kVectors = kFolded / kWidth;
    constexpr int kWhole = kLanesPerStretch / kWidth;  // then the views
    const Vector next = Repeated<Vector>(kNextStretch);
    const Order reversed = Repeated<Order>(kReversed);
    Order viewOrder[kVectors - kWhole];
    __builtin_memcpy(viewOrder, views.order, sizeof viewOrder);
    Vector sum[kVectors];
#pragma GCC unroll 20
    for (int v = 0; v < kVectors; ++v) sum[v] = Vector{};
    for (unsigned j = 0; j < stretches; ++j) {
        const uint8_t* stretch = block + j * kStretch;
#pragma GCC unroll 20
        for (int v = 0; v < kVectors; ++v) {
            const Vector bytes = v < kWhole ? Width::Shuffle(Loaded<Vector>(stretch + v * sizeof(Vector)), reversed)
                                            : Width::Shuffle(Width::Gather(stretch, views.lane + (v - kWhole) * kWidth),
                                                             viewOrder[v - kWhole]);
            sum[v] = Width::Step(sum[v], next, bytes);
        }
    }
#pragma GCC unroll 20
    for (int v = 0; v < kVectors; ++v) __builtin_memcpy(&folded[v * kWidth], &sum[v], sizeof(Vector));
    Width::Leave();
}

// One block by the kernel of that width.
template <typename Width>
void BlockSumsBy(uint16_t (&sums)[4], const SumParameters (&params)[4], const uint8_t* block, uint16_t count) {
    const Views views = CutViews(params);
    Lane folded[kFolded];
    FoldStretches<Width>(folded, views, block, count / kStretch);
    FinishBlock(sums, params, views, folded, block, count);
}

}  // namespace wm::fold

#endif
