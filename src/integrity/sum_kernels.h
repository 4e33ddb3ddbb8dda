// The kernels behind BlockSums, each with exactly BlockSums' contract, so
// that the tests can run every one of them whatever CPU they run on.
#pragma once

#include "integrity/sums.h"

namespace wm {

// Eight bytes per table step; runs on every target, the DOS PC included.
void BlockSumsPortable(uint16_t (&sums)[4], const SumParameters (&params)[4], const uint8_t* block,
                       uint16_t count);

}  // namespace wm
