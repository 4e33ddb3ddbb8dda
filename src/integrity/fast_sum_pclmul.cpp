// The four sums of one block sixteen bytes per step, by carry-less
// multiplication (PCLMULQDQ), for x86-64 CPUs that have it.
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
// the stretch. So the sixteen lanes of a stretch are cut at the four skip
// offsets into parts (a lane holding no skipped byte is one part), and each
// part is summed over all the block's stretches once, shared by the four
// sums: part := part * x^2040 + its bytes, one step per part per stretch,
// about one multiplication per eight bytes. Only at the end of the block
// does each sum take the parts it keeps, in their places, the parts before
// its skipped byte by x^-8.
//
// Built for x86-64 only, and without intrinsics headers, which reach for
// the C library: through GCC's own vector builtins.
#if defined(__x86_64__)

#include "integrity/sum_kernels.h"

#pragma GCC push_options
#pragma GCC target("pclmul,ssse3")

namespace wm {
namespace {

using Lane = long long __attribute__((vector_size(16)));
using ByteOrder = char __attribute__((vector_size(16)));

constexpr int kLane = 16;
constexpr int kStretch = 256;  // skips repeat every 256 bytes
constexpr int kLanesPerStretch = kStretch / kLane;
constexpr int kMaxParts = kLanesPerStretch + 2 * 4;  // each skipped byte cuts a lane in three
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

constexpr Lane kNextLane = ShiftBy(8 * kLane);
constexpr Lane kNextStretch = ShiftBy(8 * (kStretch - 1));  // a sum keeps 255 bytes of each
constexpr Lane kBackOneByte = ShiftBy(-8);
constexpr uint16_t kXPowMinus32 = XPow(-32);

// Memory order to polynomial order: a lane's first byte is its highest.
constexpr ByteOrder kReversed = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

[[gnu::always_inline]] inline Lane Shuffled(Lane raw, ByteOrder order) {
    return Lane(__builtin_ia32_pshufb128(ByteOrder(raw), order));
}

// a * x^n + d, the shift's n.
[[gnu::always_inline]] inline Lane Step(Lane a, Lane shift, Lane d) {
    return __builtin_ia32_pclmulqdq128(a, shift, 0x00) ^ __builtin_ia32_pclmulqdq128(a, shift, 0x11) ^ d;
}

// The register a value stands for: A * x^16 mod P.
uint16_t ToRegister(Lane a) {
    uint8_t bytes[kLane];
    const Lane inOrder = Shuffled(a, kReversed);
    __builtin_memcpy(bytes, &inOrder, kLane);
    return Crc16Bytes(0, bytes, kLane);
}

// The parts of a stretch, in order: the lane each is in, the byte order
// that takes its bytes from the lane into polynomial order (first byte
// highest) with every other byte 0, and which sums leave it out (a part
// that is one skipped byte).
struct Parts {
    int count = 0;
    uint8_t lane[kMaxParts];
    ByteOrder order[kMaxParts];
    uint8_t skippedBy[kMaxParts];

    // Bytes from to to - 1 of the lane.
    void Add(int inLane, int from, int to, uint8_t sums) {
        // An index with bit 7 set gives 0; the comparisons give all ones.
        const ByteOrder outside = (kReversed < char(from)) | (kReversed >= char(to));
        lane[count] = uint8_t(inLane);
        order[count] = kReversed | (outside & char(0x80));
        skippedBy[count] = sums;
        ++count;
    }
};

Parts CutStretch(const SumParameters (&params)[4]) {
    // Where in-block position p (from 1) meets skip: p - 1 is this offset
    // modulo 256, so skip 0 is the stretch's last byte.
    int offset[4];
    uint16_t skippedIn[kLanesPerStretch] = {};  // the bytes of each lane some sum skips
    for (int k = 0; k < 4; ++k) {
        offset[k] = uint8_t(params[k].skip - 1);
        skippedIn[offset[k] / kLane] = uint16_t(skippedIn[offset[k] / kLane] | (1u << (offset[k] % kLane)));
    }
    Parts parts;
    for (int l = 0; l < kLanesPerStretch; ++l) {
        int from = 0;
        for (unsigned cuts = skippedIn[l]; cuts != 0; cuts &= cuts - 1) {
            const int b = __builtin_ctz(cuts);
            uint8_t skippers = 0;
            for (int k = 0; k < 4; ++k)
                if (offset[k] == l * kLane + b) skippers = uint8_t(skippers | (1 << k));
            if (from < b) parts.Add(l, from, b, 0);
            parts.Add(l, b, b + 1, skippers);
            from = b + 1;
        }
        if (from < kLane) parts.Add(l, from, kLane, 0);
    }
    return parts;
}

}  // namespace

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
    const Parts parts = CutStretch(params);
    const unsigned stretches = count / kStretch;
    Lane summed[kMaxParts] = {};
    // Each sum's starting register R becomes R * x^(2040 * stretches), the
    // value R * x^(2040 * stretches - 16): power's register at the end is
    // that factor.
    Lane power = {kXPowMinus32, 0};
    for (unsigned j = 0; j < stretches; ++j) {
        const uint8_t* stretch = block + j * kStretch;
        for (int i = 0; i < parts.count; ++i) {
            Lane raw;
            __builtin_memcpy(&raw, stretch + parts.lane[i] * kLane, kLane);
            summed[i] = Step(summed[i], kNextStretch, Shuffled(raw, parts.order[i]));
        }
        power = Step(power, kNextStretch, Lane{});
    }

    // Each sum from the parts it keeps, lane by lane; at its skipped byte,
    // everything before moves back by the byte it does not count. The four
    // sums side by side, so that one's multiplications run while another's
    // wait.
    Lane a[4] = {};
    for (int i = 0; i < parts.count; ++i) {
        const bool nextLane = i > 0 && parts.lane[i] != parts.lane[i - 1];
        for (int k = 0; k < 4; ++k) {
            if (nextLane) a[k] = Step(a[k], kNextLane, Lane{});
            a[k] = parts.skippedBy[i] & (1 << k) ? Step(a[k], kBackOneByte, Lane{}) : a[k] ^ summed[i];
        }
    }
    const uint16_t startFactor = ToRegister(power);
    uint16_t regs[4];
    for (int k = 0; k < 4; ++k)
        regs[k] = ToRegister(a[k] ^ __builtin_ia32_pclmulqdq128(Lane{sums[k], 0}, Lane{startFactor, 0}, 0x00));

    // The last count mod 256 bytes by the portable kernel, as a block of
    // its own: its positions start a whole number of stretches later, so
    // the skips stay, and the mask waits for the block's end.
    SumParameters rest[4];
    for (int k = 0; k < 4; ++k) rest[k] = {0, params[k].skip, 0};
    const unsigned done = stretches * kStretch;
    BlockSumsPortable(regs, rest, block + done, uint16_t(count - done));
    for (int k = 0; k < 4; ++k) sums[k] = uint16_t(regs[k] ^ params[k].mask);
}

}  // namespace wm

#pragma GCC pop_options

#endif
