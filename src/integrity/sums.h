// The four-fold CRC-16 sum: the table, one step, one block's sum, and the
// four sums' step over a block at once.
#pragma once

#include "base/text.h"
#include "payload/format.h"

namespace wm {

extern const uint16_t CrcTable[256];

uint16_t Crc16Update(uint16_t reg, uint8_t byte);
uint16_t BlockSum(uint16_t sum, uint8_t skip, uint16_t mask, const uint8_t* block,
                  uint16_t count);
// The four sums' step over one block at once: sums[k] becomes exactly
// BlockSum(sums[k], params[k].skip, params[k].mask, block, count), in one
// pass by the fastest kernel this CPU has (sum_kernels.h).
void BlockSums(uint16_t (&sums)[4], const SumParameters (&params)[4], const uint8_t* block, uint16_t count);
inline void BlockSums(uint16_t (&sums)[4], const uint8_t* block, uint16_t count) {
    BlockSums(sums, kSumParameters, block, count);
}

}  // namespace wm
