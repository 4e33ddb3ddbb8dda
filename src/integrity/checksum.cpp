// The check record at the end of the release archive and the four CRC-16
// sums over the stretch of the archive it names.
#include "integrity/integrity.h"

#include "install/state.h"
#include "screen/progress_bar.h"

namespace wm {

// CRC-16 with the CCITT polynomial 0x1021, not reflected, most significant
// bit first: entry i is i * 256 shifted eight times through the polynomial.
const uint16_t CrcTable[256] = {
    0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,
    0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF,
    0x1231, 0x0210, 0x3273, 0x2252, 0x52B5, 0x4294, 0x72F7, 0x62D6,
    0x9339, 0x8318, 0xB37B, 0xA35A, 0xD3BD, 0xC39C, 0xF3FF, 0xE3DE,
    0x2462, 0x3443, 0x0420, 0x1401, 0x64E6, 0x74C7, 0x44A4, 0x5485,
    0xA56A, 0xB54B, 0x8528, 0x9509, 0xE5EE, 0xF5CF, 0xC5AC, 0xD58D,
    0x3653, 0x2672, 0x1611, 0x0630, 0x76D7, 0x66F6, 0x5695, 0x46B4,
    0xB75B, 0xA77A, 0x9719, 0x8738, 0xF7DF, 0xE7FE, 0xD79D, 0xC7BC,
    0x48C4, 0x58E5, 0x6886, 0x78A7, 0x0840, 0x1861, 0x2802, 0x3823,
    0xC9CC, 0xD9ED, 0xE98E, 0xF9AF, 0x8948, 0x9969, 0xA90A, 0xB92B,
    0x5AF5, 0x4AD4, 0x7AB7, 0x6A96, 0x1A71, 0x0A50, 0x3A33, 0x2A12,
    0xDBFD, 0xCBDC, 0xFBBF, 0xEB9E, 0x9B79, 0x8B58, 0xBB3B, 0xAB1A,
    0x6CA6, 0x7C87, 0x4CE4, 0x5CC5, 0x2C22, 0x3C03, 0x0C60, 0x1C41,
    0xEDAE, 0xFD8F, 0xCDEC, 0xDDCD, 0xAD2A, 0xBD0B, 0x8D68, 0x9D49,
    0x7E97, 0x6EB6, 0x5ED5, 0x4EF4, 0x3E13, 0x2E32, 0x1E51, 0x0E70,
    0xFF9F, 0xEFBE, 0xDFDD, 0xCFFC, 0xBF1B, 0xAF3A, 0x9F59, 0x8F78,
    0x9188, 0x81A9, 0xB1CA, 0xA1EB, 0xD10C, 0xC12D, 0xF14E, 0xE16F,
    0x1080, 0x00A1, 0x30C2, 0x20E3, 0x5004, 0x4025, 0x7046, 0x6067,
    0x83B9, 0x9398, 0xA3FB, 0xB3DA, 0xC33D, 0xD31C, 0xE37F, 0xF35E,
    0x02B1, 0x1290, 0x22F3, 0x32D2, 0x4235, 0x5214, 0x6277, 0x7256,
    0xB5EA, 0xA5CB, 0x95A8, 0x8589, 0xF56E, 0xE54F, 0xD52C, 0xC50D,
    0x34E2, 0x24C3, 0x14A0, 0x0481, 0x7466, 0x6447, 0x5424, 0x4405,
    0xA7DB, 0xB7FA, 0x8799, 0x97B8, 0xE75F, 0xF77E, 0xC71D, 0xD73C,
    0x26D3, 0x36F2, 0x0691, 0x16B0, 0x6657, 0x7676, 0x4615, 0x5634,
    0xD94C, 0xC96D, 0xF90E, 0xE92F, 0x99C8, 0x89E9, 0xB98A, 0xA9AB,
    0x5844, 0x4865, 0x7806, 0x6827, 0x18C0, 0x08E1, 0x3882, 0x28A3,
    0xCB7D, 0xDB5C, 0xEB3F, 0xFB1E, 0x8BF9, 0x9BD8, 0xABBB, 0xBB9A,
    0x4A75, 0x5A54, 0x6A37, 0x7A16, 0x0AF1, 0x1AD0, 0x2AB3, 0x3A92,
    0xFD2E, 0xED0F, 0xDD6C, 0xCD4D, 0xBDAA, 0xAD8B, 0x9DE8, 0x8DC9,
    0x7C26, 0x6C07, 0x5C64, 0x4C45, 0x3CA2, 0x2C83, 0x1CE0, 0x0CC1,
    0xEF1F, 0xFF3E, 0xCF5D, 0xDF7C, 0xAF9B, 0xBFBA, 0x8FD9, 0x9FF8,
    0x6E17, 0x7E36, 0x4E55, 0x5E74, 0x2E93, 0x3EB2, 0x0ED1, 0x1EF0,
};

uint16_t Crc16Update(uint16_t reg, uint8_t byte) {
    return uint16_t(CrcTable[((reg >> 8) ^ byte) & 0xFF] ^ (reg << 8));
}

uint16_t BlockSum(uint16_t sum, uint8_t skip, uint16_t mask, const uint8_t* block,
                  uint16_t count) {
    uint16_t reg = sum;
    // Positions count from 1 within the block; only their low 8 bits meet skip.
    for (uint32_t i = 1; i <= count; ++i)
        if (uint8_t(i) != skip) reg = Crc16Update(reg, block[i - 1]);
    return uint16_t(reg ^ mask);
}

namespace {

// Static, not on the stack: 16 KiB is more than a DOS stack holds.
uint8_t SumBlock[kSumBlockSize];

Text RecordField(const uint8_t* record, int position, int digits) {
    Text field;
    field.len = uint8_t(digits);
    CopyBytes(field.ch, record + position - 1, size_t(digits));
    return field;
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
        BlockSums(sums, SumBlock, count);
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
