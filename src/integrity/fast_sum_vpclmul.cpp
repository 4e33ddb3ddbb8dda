// The four sums of one block thirty-two bytes per step, for x86-64 CPUs
// with VPCLMULQDQ and AVX2: the loop of fast_sum_fold.h on two lanes at a
// time, the block's end as the sixteen-byte kernel has it.
#include "integrity/sum_kernels.h"

#if WM_X86_SUM_KERNELS

#pragma GCC push_options
#pragma GCC target("pclmul,ssse3,avx,avx2,vpclmulqdq")

#include "integrity/fast_sum_fold.h"

namespace wm {
namespace fold {
namespace {

using Pair = long long __attribute__((vector_size(32)));
using PairOrder = char __attribute__((vector_size(32)));

// Two lanes per step, each multiplied and shuffled on its own.
struct Wide {
    using Vector = Pair;
    using Order = PairOrder;
    [[gnu::always_inline]] static Vector Gather(const uint8_t* stretch, const uint8_t* lanes) {
        return __builtin_shufflevector(Loaded<Lane>(stretch + lanes[0] * kLane),
                                       Loaded<Lane>(stretch + lanes[1] * kLane), 0, 1, 2, 3);
    }
    [[gnu::always_inline]] static Vector Shuffle(Vector v, Order order) {
        return Vector(__builtin_ia32_pshufb256(PairOrder(v), order));
    }
    [[gnu::always_inline]] static Vector Step(Vector a, Vector shift, Vector d) {
        return __builtin_ia32_vpclmulqdq_v4di(a, shift, 0x00) ^ __builtin_ia32_vpclmulqdq_v4di(a, shift, 0x11) ^ d;
    }
    // The upper halves cleared: on many Intel CPUs an SSE instruction after
    // AVX ones that left them set costs dozens of cycles. The compiler does
    // not see it here, as the block's end is declared under this file's
    // target.
    static void Leave() { __builtin_ia32_vzeroupper(); }
};

}  // namespace
}  // namespace fold

void BlockSumsVpclmul(uint16_t (&sums)[4], const SumParameters (&params)[4], const uint8_t* block,
                      uint16_t count) {
    fold::BlockSumsBy<fold::Wide>(sums, params, block, count);
}

}  // namespace wm

#pragma GCC pop_options

#endif
