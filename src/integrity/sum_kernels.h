// The kernels behind BlockSums, each with exactly BlockSums' contract, so
// that the tests can run every one of them whatever CPU they run on.
#pragma once

#include "integrity/sums.h"

namespace wm {

// Eight bytes per table step; runs on every target, the DOS PC included.
void BlockSumsPortable(uint16_t (&sums)[4], const SumParameters (&params)[4], const uint8_t* block,
                       uint16_t count);

// The register after count bytes from reg, eight per table step.
uint16_t Crc16Bytes(uint16_t reg, const uint8_t* bytes, uint16_t count);

// The carry-less multiplication kernels: x86-64 with GCC, whose vector
// builtins they are written in. Any other target or compiler (the DOS
// program; clang, as make fuzz builds) takes the portable kernel, and make
// test replays the fuzz corpus through these.
#if defined(__x86_64__) && !defined(__clang__)
#define WM_X86_SUM_KERNELS 1
#else
#define WM_X86_SUM_KERNELS 0
#endif

#if WM_X86_SUM_KERNELS
// The kernels an x86-64 CPU may run, slowest first.
enum class X86Kernel : uint8_t { kPortable, kPclmul, kVpclmul };

// What cpuid and XGETBV report that the choice depends on; 0 where not
// asked (leaf 7 beyond the highest leaf, XCR0 without OSXSAVE).
struct X86Features {
    uint32_t maxLeaf;   // leaf 0, eax
    uint32_t leaf1Ecx;  // PCLMULQDQ, SSSE3, OSXSAVE, AVX
    uint32_t leaf7Ebx;  // AVX2
    uint32_t leaf7Ecx;  // VPCLMULQDQ
    uint64_t xcr0;      // the register state the OS saves
};

// The fastest kernel a CPU reporting these features can run.
X86Kernel FastestKernelFor(const X86Features& features);
// This CPU's, asked once.
X86Kernel FastestX86Kernel();

// Whether this CPU has carry-less multiplication (PCLMULQDQ) and SSSE3.
bool PclmulAvailable();
// Sixteen bytes per carry-less multiplication step; only where
// PclmulAvailable() says so.
void BlockSumsPclmul(uint16_t (&sums)[4], const SumParameters (&params)[4], const uint8_t* block,
                     uint16_t count);

// Whether this CPU also has VPCLMULQDQ and AVX2, and the OS saves the YMM
// registers.
bool VpclmulAvailable();
// Thirty-two bytes per step; only where VpclmulAvailable() says so.
void BlockSumsVpclmul(uint16_t (&sums)[4], const SumParameters (&params)[4], const uint8_t* block,
                      uint16_t count);
#endif

}  // namespace wm
