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

#if defined(__x86_64__)
// Whether this CPU has carry-less multiplication (PCLMULQDQ) and SSSE3.
bool PclmulAvailable();
// Sixteen bytes per carry-less multiplication step; only where
// PclmulAvailable() says so.
void BlockSumsPclmul(uint16_t (&sums)[4], const SumParameters (&params)[4], const uint8_t* block,
                     uint16_t count);
#endif

}  // namespace wm
