// The four sums of one block sixteen bytes per step, by carry-less
// multiplication (PCLMULQDQ), for x86-64 CPUs that have it; the block's
// end, shared with the thirty-two-byte kernel (fast_sum_vpclmul.cpp); and
// which kernel this CPU runs. The arithmetic is in fast_sum_fold.h.
#include "integrity/sum_kernels.h"

#if WM_X86_SUM_KERNELS

namespace wm {
namespace {

// The bits of cpuid and XCR0 the kernels depend on.
constexpr uint32_t kPclmulqdq = 1u << 1, kSsse3 = 1u << 9, kOsxsave = 1u << 27, kAvx = 1u << 28;  // leaf 1, ecx
constexpr uint32_t kAvx2 = 1u << 5;                                                              // leaf 7, ebx
constexpr uint32_t kVpclmulqdq = 1u << 10;                                                       // leaf 7, ecx
constexpr uint64_t kXmmYmmState = 0b110;  // XCR0: the OS saves the XMM and the upper YMM registers

struct Cpuid {
    uint32_t a, b, c, d;
};

Cpuid AskCpuid(uint32_t leaf) {
    Cpuid r;
    asm volatile("cpuid" : "=a"(r.a), "=b"(r.b), "=c"(r.c), "=d"(r.d) : "a"(leaf), "c"(0));
    return r;
}

X86Features ReadX86Features() {
    X86Features f{};
    f.maxLeaf = AskCpuid(0).a;
    f.leaf1Ecx = AskCpuid(1).c;
    if (f.maxLeaf >= 7) {
        const Cpuid leaf7 = AskCpuid(7);
        f.leaf7Ebx = leaf7.b;
        f.leaf7Ecx = leaf7.c;
    }
    // xgetbv faults unless the OS has turned XSAVE on.
    if (f.leaf1Ecx & kOsxsave) {
        uint32_t low, high;
        asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        f.xcr0 = uint64_t(high) << 32 | low;
    }
    return f;
}

}  // namespace

X86Kernel FastestKernelFor(const X86Features& f) {
    const bool pclmul = (f.leaf1Ecx & kPclmulqdq) && (f.leaf1Ecx & kSsse3);
    if (!pclmul) return X86Kernel::kPortable;
    // The 256-bit registers only where the OS saves them on a task switch.
    const bool ymm = (f.leaf1Ecx & kOsxsave) && (f.leaf1Ecx & kAvx) && (f.xcr0 & kXmmYmmState) == kXmmYmmState;
    const bool vpclmul = f.maxLeaf >= 7 && (f.leaf7Ebx & kAvx2) && (f.leaf7Ecx & kVpclmulqdq);
    return ymm && vpclmul ? X86Kernel::kVpclmul : X86Kernel::kPclmul;
}

X86Kernel FastestX86Kernel() {
    // 0 not yet asked, else the kernel plus one: cpuid is slow, and in a
    // virtual machine very slow, so it is asked once.
    constinit static uint8_t known = 0;
    uint8_t state = __atomic_load_n(&known, __ATOMIC_RELAXED);
    if (state == 0) {
        state = uint8_t(uint8_t(FastestKernelFor(ReadX86Features())) + 1);
        __atomic_store_n(&known, state, __ATOMIC_RELAXED);
    }
    return X86Kernel(state - 1);
}

bool PclmulAvailable() { return FastestX86Kernel() >= X86Kernel::kPclmul; }
bool VpclmulAvailable() { return FastestX86Kernel() >= X86Kernel::kVpclmul; }

}  // namespace wm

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
    [[gnu::always_inline]] static Vector Gather(const uint8_t* stretch, const uint8_t* lanes) {
        return Loaded<Lane>(stretch + lanes[0] * kLane);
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

void BlockSumsPclmul(uint16_t (&sums)[4], const SumParameters (&params)[4], const uint8_t* block,
                     uint16_t count) {
    fold::BlockSumsBy<fold::Narrow>(sums, params, block, count);
}

}  // namespace wm

#pragma GCC pop_options

#endif
