// The release formats that the installer and the maintainer tool share: the
// program file's layout, the directory mask, the entry key rule, and the
// integrity test's sum parameters and check record. One place for each value,
// so a release built by the tool is one the installer reads.
#pragma once

#include "base/bytes.h"

namespace wm {

// ---- Program file ---------------------------------------------------------
constexpr int32_t kDosDirectoryOffset = 46000;  // the directory when the image fits
constexpr int32_t kDirectorySize = 382;
constexpr int32_t kProgramHeadSize = kDosDirectoryOffset + kDirectorySize;  // 46,382
constexpr int kEntryCount = 18;
constexpr int kStoredNameSize = 13;

// Offsets inside the (unmasked) directory.
constexpr int kDirTotalSize = 0;
constexpr int kDirStoredNames = 4;
constexpr int kDirEntrySizes = 238;
constexpr int kDirEntryOffsets = 310;

// Each directory byte is stored XORed with the byte this far before it in
// ProgramHead (positions 46,001 to 46,382 are masked by 24,001 to 24,382),
// which in a host image lies in its code, seldom zero.
constexpr int32_t kMaskDistance = 22000;
static_assert(kMaskDistance >= kDirectorySize && kMaskDistance <= kDosDirectoryOffset);

// EntryKey(k) is ProgramHead[KeyPosition(k)]: eighteen bytes of the installer's
// own executable, spread over 7 KiB from 16,385 on, where a host image holds
// its code rather than its zero-filled tables and page padding.
constexpr int32_t KeyPosition(int k) { return 16385 + 397 * (k - 1); }
static_assert(KeyPosition(kEntryCount) < kDosDirectoryOffset - 1);

// Where the directory stands: 46,000 when the executable image ends at or
// before it, otherwise the first multiple of 16 at or after the image's end.
constexpr int32_t DirectoryOffsetFor(int32_t imageEnd) {
    return imageEnd <= kDosDirectoryOffset ? kDosDirectoryOffset : (imageEnd + 15) / 16 * 16;
}

// Every extracted file's date and time: 18 February 1996, 08:30:00.
constexpr uint16_t kReleaseDateWord = (1996 - 1980) * 512 + 2 * 32 + 18;  // 0x2052
constexpr uint16_t kReleaseTimeWord = 8 * 2048 + 30 * 32 + 0 / 2;         // 0x43C0
static_assert(kReleaseDateWord == 0x2052 && kReleaseTimeWord == 0x43C0);

// ---- Release archive check record ------------------------------------------
constexpr int32_t kRecordBack = 70;       // the record is read from S - 70
constexpr int kRecordReadSize = 67;       // bytes read (the last 3 are not)
constexpr int kRecordLengthField = 6;     // 1-based record positions
constexpr int kRecordLengthDigits = 5;
constexpr int kRecordCheckField[4] = {11, 15, 19, 23};
constexpr int kRecordCheckDigits = 4;
constexpr int32_t kSummedWindow = 8192;   // accepted summed lengths: S - 8192 .. S
constexpr int32_t kSumBlockSize = 16384;

struct SumParameters {
    uint16_t seed;
    uint8_t skip;   // in-block positions whose low 8 bits equal this are left out
    uint16_t mask;  // XORed in at the end of every block
};

constexpr SumParameters kSumParameters[4] = {
    {0x0000, 7, 0x5A5A},
    {0xFFFF, 64, 0xA5C3},
    {0x1D0F, 128, 0x0F1E},
    {0x8408, 255, 0x3C96},
};

}  // namespace wm
