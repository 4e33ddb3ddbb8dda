// The release archive's check record, the four-fold CRC-16 sum, and the
// screens that locate the archive, run the test and warn on failure.
#pragma once

#include "driver/types.h"

namespace wm {

extern const uint16_t CrcTable[256];

uint16_t Crc16Update(uint16_t reg, uint8_t byte);
uint16_t BlockSum(uint16_t sum, uint8_t skip, uint16_t mask, const uint8_t* block,
                  uint16_t count);
// Sums the first summedLength bytes of the open archive into sums[0..3] and
// paints the bar. False when a read fails or comes back short before the
// stretch is done; the loop ends then.
bool SumReleaseArchive(int16_t handle, int32_t summedLength, uint16_t (&sums)[4]);
int HexDigitValue(uint8_t ch);
int32_t ParseHexLong(const Text& text);
uint16_t ParseHexWord(const Text& text);
bool CheckRelease(const Text& archiveName, int32_t archiveSize);

// "WM3000A3.ZIP": the first nine characters of "WM3000A3.EXE" and "ZIP".
Text ReleaseArchiveName();

void ReleaseArchiveScreen();
void IntegrityTestScreen(const Text& archiveName, int32_t archiveSize);
void IntegrityWarning();

}  // namespace wm
