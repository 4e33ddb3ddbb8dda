// The release check: the record read from the archive's end, the stretch
// it names summed block by block with the bar, the fields compared.
#include "integrity/release_check.h"

#include "install/state.h"
#include "integrity/sums.h"
#include "screen/progress_bar.h"

namespace wm {

namespace {

// Static, not on the stack: 16 KiB is more than a DOS stack holds.
uint8_t SumBlock[kSumBlockSize];

Text RecordField(const uint8_t* record, int position, int digits) {
    Text field;
    field.len = uint8_t(digits);
    CopyBytes(field.ch, record + position - 1, size_t(digits));
    return field;
}

// The four sums' step over one block. The byte-at-a-time reference replaces
// the fast kernel only in the benchmark's DOS variant, which measures one
// against the other on the machine itself.
void SumBlockOnce(uint16_t (&sums)[4], const uint8_t* block, uint16_t count) {
#ifdef WM_REFERENCE_SUMS
    for (int k = 0; k < 4; ++k)
        sums[k] = BlockSum(sums[k], kSumParameters[k].skip, kSumParameters[k].mask, block, count);
#else
    BlockSums(sums, block, count);
#endif
}

}  // namespace

bool SumReleaseArchive(int16_t handle, int32_t summedLength, uint16_t (&sums)[4]) {
    const int32_t total = summedLength;
    int32_t remaining = summedLength;
    HandleSeek(handle, 0);
    for (int k = 0; k < 4; ++k) sums[k] = kSumParameters[k].seed;
    while (remaining > 0) {
        const uint16_t request = remaining <= kSumBlockSize ? uint16_t(remaining) : uint16_t(kSumBlockSize);
        const uint16_t count = HandleRead(handle, request, SumBlock);
        // The stretch never passes the size the search found, so a short
        // block means the archive changed under us or the medium failed:
        // the sums could never be right, and looping on would never end.
        if (count != request) return false;
        // The four sums in one pass; BlockSum stays the reference it must match.
        SumBlockOnce(sums, SumBlock, count);
        remaining -= count;
        PaintProgressBar(total, remaining);
    }
    return true;
}

int HexDigitValue(uint8_t ch) {
    if (ch <= '9') return ch - '0';
    const uint8_t upper = (ch >= 'a' && ch <= 'z') ? uint8_t(ch - 'a' + 'A') : ch;
    return upper - 55;
}

int32_t ParseHexLong(const Text& text) {
    int32_t value = 0;
    for (int i = 0; i < text.len; ++i) value = WrapAdd(WrapMul(value, 16), HexDigitValue(text.ch[i]));
    return value;
}

uint16_t ParseHexWord(const Text& text) { return uint16_t(ParseHexLong(text)); }

int32_t WindowedSummedLength(int32_t lengthValue, int32_t archiveSize) {
    const int32_t summed = WrapSub(lengthValue, 2);
    if (summed < WrapSub(archiveSize, kSummedWindow) || summed > archiveSize) return archiveSize;
    return summed;
}

bool RunReleaseCheck(const Text& archiveName, int32_t archiveSize, ReleaseCheckRun& run) {
    FillBytes(&run, 0, sizeof run);
    Text path = SourceDir;
    Append(path, "\\");
    Append(path, archiveName);
    // Opened for reading only: the test never writes, and a read-only copy
    // on a write-protected disk or CD is as genuine as any other.
    const int16_t handle = HandleOpen(path);
    if (handle < 0) return false;
    run.opened = true;

    HandleSeek(handle, WrapSub(archiveSize, kRecordBack));
    if (HandleRead(handle, kRecordReadSize, run.record) != kRecordReadSize) {
        HandleClose(handle);
        return false;
    }
    run.recordRead = true;

    run.lengthValue = ParseHexLong(RecordField(run.record, kRecordLengthField, kRecordLengthDigits));
    run.summedLength = WindowedSummedLength(run.lengthValue, archiveSize);
    run.summedInFull = SumReleaseArchive(handle, run.summedLength, run.sums);
    HandleClose(handle);

    run.passed = run.summedInFull;
    for (int k = 0; k < 4; ++k) {
        run.checks[k] = ParseHexWord(RecordField(run.record, kRecordCheckField[k], kRecordCheckDigits));
        if (run.checks[k] != run.sums[k]) run.passed = false;
    }
    return run.passed;
}

bool CheckRelease(const Text& archiveName, int32_t archiveSize) {
    ReleaseCheckRun run;
    return RunReleaseCheck(archiveName, archiveSize, run);
}

Text ReleaseArchiveName() {
    Text name = Left(MakeText("WM3000A3.EXE"), 9);
    Append(name, "ZIP");
    return name;
}

}  // namespace wm
