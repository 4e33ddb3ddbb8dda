// STUB: replaced by the check record and the four sums.
#include "integrity/integrity.h"
namespace wm {
const uint16_t CrcTable[256] = {};
uint16_t Crc16Update(uint16_t r, uint8_t) { return r; }
uint16_t BlockSum(uint16_t s, uint8_t, uint16_t, const uint8_t*, uint16_t) { return s; }
bool SumReleaseArchive(int16_t, int32_t, uint16_t (&)[4]) { return false; }
int HexDigitValue(uint8_t) { return 0; }
int32_t ParseHexLong(const Text&) { return 0; }
uint16_t ParseHexWord(const Text&) { return 0; }
bool CheckRelease(const Text&, int32_t) { return false; }
Text ReleaseArchiveName() { return MakeText("WM3000A3.ZIP"); }
}
