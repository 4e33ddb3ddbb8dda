// The integrity test's four sums over 16 MiB, block by block as the test
// reads an archive: four byte-at-a-time BlockSum calls per block against
// the one-pass BlockSums, and against each of its kernels alone: the
// portable one (the DOS program's) and, on x86-64 CPUs that have what they
// need, the 128-bit and 256-bit carry-less multiplication ones.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "integrity/sum_kernels.h"
#include "integrity/sums.h"

namespace {

constexpr size_t kDataSize = size_t(16) << 20;

const std::vector<uint8_t>& Data() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes(kDataSize);
        std::mt19937_64 rng(2024);
        for (auto& b : bytes) b = uint8_t(rng());
        return bytes;
    }();
    return data;
}

template <typename StepBlock>
void SumAll(benchmark::State& state, StepBlock step) {
    const auto& data = Data();
    for (auto _ : state) {
        uint16_t sums[4];
        for (int k = 0; k < 4; ++k) sums[k] = wm::kSumParameters[k].seed;
        for (size_t at = 0; at < data.size(); at += wm::kSumBlockSize)
            step(sums, data.data() + at, uint16_t(wm::kSumBlockSize));
        benchmark::DoNotOptimize(sums);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void Reference(benchmark::State& state) {
    SumAll(state, [](uint16_t (&sums)[4], const uint8_t* block, uint16_t count) {
        for (int k = 0; k < 4; ++k)
            sums[k] = wm::BlockSum(sums[k], wm::kSumParameters[k].skip, wm::kSumParameters[k].mask, block, count);
    });
}

void Fast(benchmark::State& state) {
    SumAll(state, [](uint16_t (&sums)[4], const uint8_t* block, uint16_t count) {
        wm::BlockSums(sums, block, count);
    });
}

// One kernel alone, where this CPU can run it.
template <void (*kernel)(uint16_t (&)[4], const wm::SumParameters (&)[4], const uint8_t*, uint16_t)>
void Kernel(benchmark::State& state, bool available) {
    if (!available) {
        state.SkipWithError("this CPU lacks what the kernel needs");
        return;
    }
    SumAll(state, [](uint16_t (&sums)[4], const uint8_t* block, uint16_t count) {
        kernel(sums, wm::kSumParameters, block, count);
    });
}

void Portable(benchmark::State& state) { Kernel<wm::BlockSumsPortable>(state, true); }
#if WM_X86_SUM_KERNELS
void Pclmul(benchmark::State& state) { Kernel<wm::BlockSumsPclmul>(state, wm::PclmulAvailable()); }
void Vpclmul(benchmark::State& state) { Kernel<wm::BlockSumsVpclmul>(state, wm::VpclmulAvailable()); }
#endif

BENCHMARK(Reference)->Name("four_sums/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(Fast)->Name("four_sums/fast")->Unit(benchmark::kMillisecond);
BENCHMARK(Portable)->Name("four_sums/portable")->Unit(benchmark::kMillisecond);
#if WM_X86_SUM_KERNELS
BENCHMARK(Pclmul)->Name("four_sums/pclmul")->Unit(benchmark::kMillisecond);
BENCHMARK(Vpclmul)->Name("four_sums/vpclmul")->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
