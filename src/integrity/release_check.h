// The release check: the check record at the end of the release archive
// read and its four sums compared with those over the stretch it names.
#pragma once

#include "base/text.h"
#include "payload/format.h"

namespace wm {

// Sums the first summedLength bytes of the open archive into sums[0..3] and
// paints the bar. False when a read fails or comes back short before the
// stretch is done; the loop ends then.
bool SumReleaseArchive(int16_t handle, int32_t summedLength, uint16_t (&sums)[4]);
int HexDigitValue(uint8_t ch);
int32_t ParseHexLong(const Text& text);
uint16_t ParseHexWord(const Text& text);
bool CheckRelease(const Text& archiveName, int32_t archiveSize);

// The summed length the test uses for a length field's value: the value less
// 2, or the archive size S when that falls outside S - 8192 .. S.
int32_t WindowedSummedLength(int32_t lengthValue, int32_t archiveSize);

// Everything one run of the test saw, for the maintainer tool to show.
// CheckRelease is RunReleaseCheck without the details.
struct ReleaseCheckRun {
    bool opened;      // the archive could be opened
    bool recordRead;  // all 67 record bytes came back
    uint8_t record[kRecordReadSize];
    int32_t lengthValue;   // the length field as read
    int32_t summedLength;  // after the window
    bool summedInFull;     // every block came back complete
    uint16_t sums[4];
    uint16_t checks[4];  // the four check fields as read
    bool passed;
};
bool RunReleaseCheck(const Text& archiveName, int32_t archiveSize, ReleaseCheckRun& run);

// "WM3000A3.ZIP": the first nine characters of "WM3000A3.EXE" and "ZIP".
Text ReleaseArchiveName();

}  // namespace wm
