// The four sums of one block sixteen bytes per step, by carry-less
// multiplication (PCLMULQDQ), for x86-64 CPUs that have it. The arithmetic
// and the loop are in fast_sum_fold.h.
#if defined(__x86_64__)

#include "integrity/sum_kernels.h"

#pragma GCC push_options
#pragma GCC target("pclmul,ssse3")

#include "integrity/fast_sum_fold.h"

namespace wm {
namespace fold {
namespace {

[[gnu::always_inline]] inline Lane Shuffled(Lane raw, ByteOrder order) {
    return Lane(__builtin_ia32_pshufb128(ByteOrder(raw), order));
}

// a * x^n + d, the shift's n.
[[gnu::always_inline]] inline Lane Step(Lane a, Lane shift, Lane d) {
    return __builtin_ia32_pclmulqdq128(a, shift, 0x00) ^ __builtin_ia32_pclmulqdq128(a, shift, 0x11) ^ d;
}

// One lane per step.
struct Narrow {
    using Vector = Lane;
    using Order = ByteOrder;
    [[gnu::always_inline]] static Vector Load(const uint8_t* at) {
        Vector v;
        __builtin_memcpy(&v, at, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static Vector Gather(const uint8_t* stretch, const uint8_t* lanes) {
        return Load(stretch + lanes[0] * kLane);
    }
    [[gnu::always_inline]] static Vector Shuffle(Vector v, Order order) { return Shuffled(v, order); }
    [[gnu::always_inline]] static Vector Step(Vector a, Vector shift, Vector d) { return fold::Step(a, shift, d); }
    static void Leave() {}
};

// The register a value stands for: A * x^16 mod P.
uint16_t ToRegister(Lane a) {
    uint8_t bytes[kLane];
    const Lane inOrder = Shuffled(a, kReversed);
    __builtin_memcpy(bytes, &inOrder, kLane);
    return Crc16Bytes(0, bytes, kLane);
}

// kStartFactor.f[n]: x^(2040 n - 16) mod P. A starting register R is the
// value R * x^-16; after n stretches it has become R times this.
struct StartFactors {
    uint16_t f[65536 / kStretch];
};

constexpr StartFactors MakeStartFactors() {
    StartFactors s{};
    s.f[0] = XPow(-16);
    for (int n = 1; n < 65536 / kStretch; ++n) s.f[n] = MulMod(s.f[n - 1], XPow(8 * (kStretch - 1)));
    return s;
}

constexpr StartFactors kStartFactor = MakeStartFactors();

}  // namespace

Views CutViews(const SumParameters (&params)[4]) {
    Views views;
    for (int k = 0; k < kSums; ++k) {
        // In-block position p (from 1) with low 8 bits equal to skip is
        // offset p - 1 in its stretch, so skip 0 is the stretch's last byte.
        const int offset = uint8_t(params[k].skip - 1);
        const char at = char(offset % kLane);
        views.lane[k] = uint8_t(offset / kLane);
        // The bytes up to the skipped one each take the place of the one
        // after them (x^-8): one less as an index. A comparison gives -1
        // where true, so the top place asks for byte -1, which pshufb reads
        // as 0 (bit 7), and the skipped byte is never asked for.
        views.order[k] = kReversed + (kReversed <= at);
    }
    return views;
}

void FinishBlock(uint16_t (&sums)[4], const SumParameters (&params)[4], const Views& views,
                 const Lane (&folded)[kFolded], const uint8_t* block, uint16_t count) {
    constexpr Lane kNextLane = ShiftBy(8 * kLane);
    constexpr Lane kNextLaneAfterSkip = ShiftBy(8 * kLane - 8);  // and the byte the sum does not count
    // Each sum from its lanes, in order; the four side by side, so that one's
    // multiplications run while another's wait, and in registers.
    Lane a[kSums];
#pragma GCC unroll 4
    for (int k = 0; k < kSums; ++k) a[k] = Lane{};
    for (int l = 0; l < kLanesPerStretch; ++l)
#pragma GCC unroll 4
        for (int k = 0; k < kSums; ++k) {
            const bool skipHere = views.lane[k] == l;
            a[k] = Step(a[k], skipHere ? kNextLaneAfterSkip : kNextLane,
                        skipHere ? folded[kLanesPerStretch + k] : folded[l]);
        }
    const Lane startFactor = {kStartFactor.f[count / kStretch], 0};
    uint16_t regs[kSums];
    for (int k = 0; k < kSums; ++k)
        regs[k] = ToRegister(a[k] ^ __builtin_ia32_pclmulqdq128(Lane{sums[k], 0}, startFactor, 0x00));

    // The last count mod 256 bytes by the portable kernel, as a block of
    // its own: its positions start a whole number of stretches later, so
    // the skips stay, and the mask waits for the block's end.
    SumParameters rest[kSums];
    for (int k = 0; k < kSums; ++k) rest[k] = {0, params[k].skip, 0};
    const unsigned done = count / kStretch * kStretch;
    // Not for no bytes at all (a whole block): the portable kernel's
    // preparations would cost as much as a sixth of the block.
    if (count > done) BlockSumsPortable(regs, rest, block + done, uint16_t(count - done));
    for (int k = 0; k < kSums; ++k) sums[k] = uint16_t(regs[k] ^ params[k].mask);
}

}  // namespace fold

bool PclmulAvailable() {
    // 0 not yet asked, 1 no, 2 yes: cpuid is slow, and in a virtual machine
    // very slow, so it is asked once.
    constinit static int8_t known = 0;
    int8_t state = __atomic_load_n(&known, __ATOMIC_RELAXED);
    if (state == 0) {
        uint32_t a, b, c, d;
        asm volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(1), "c"(0));
        constexpr uint32_t kPclmulqdq = 1u << 1, kSsse3 = 1u << 9;  // leaf 1, ecx
        state = (c & kPclmulqdq) && (c & kSsse3) ? 2 : 1;
        __atomic_store_n(&known, state, __ATOMIC_RELAXED);
    }
    return state == 2;
}

void BlockSumsPclmul(uint16_t (&sums)[4], const SumParameters (&params)[4], const uint8_t* block,
                     uint16_t count) {
    fold::BlockSumsBy<fold::Narrow>(sums, params, block, count);
}

}  // namespace wm

#pragma GCC pop_options

#endif
