// The check record and the seal. In order: the record's text, the sums'
// change for a change of the archive's tail, the linear system over GF(2),
// the two forms.
#include "wmrelease/check_record.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>

#include "integrity/sums.h"

namespace wmrelease {

namespace {

// Record bytes 27-67 (41 characters) and 68-70, which the installer never
// interprets.
constexpr char kRecordNote[] = " Wendmoor 3000 release check record";
constexpr char kRecordEnd[] = " \r\n";
constexpr int kNoteStart = wm::kRecordCheckField[3] + wm::kRecordCheckDigits;  // 27
constexpr int kNoteSize = wm::kRecordReadSize - kNoteStart + 1;                // 41
static_assert(sizeof kRecordNote - 1 <= kNoteSize);
static_assert(sizeof kRecordEnd - 1 == kRecordSize - wm::kRecordReadSize);

// Each free character of the seal is 0x40 with its low four bits free:
// '@' and 'A' to 'O', printable whatever the bits.
constexpr uint8_t kFreeBase = 0x40;
constexpr int kFreeBitsPerChar = 4;
constexpr int kFreeBits = kSealLines * kSealLineChars * kFreeBitsPerChar;  // 1024
constexpr int kSumBits = 64;                                              // four 16-bit sums

// Puts text at a 1-based record position; the record starts at tail[at].
void PutText(Tail& tail, size_t at, int position, const char* text, size_t n) {
    std::memcpy(tail.data() + at + size_t(position) - 1, text, n);
}

void PutHex(Tail& tail, size_t at, int position, int digits, uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, unsigned(value));
    PutText(tail, at, position, text, size_t(digits));
}

size_t RecordStart(const Tail& tail) { return tail.size() - size_t(kRecordSize); }

void PutChecks(Tail& tail, const Sums& checks) {
    for (int k = 0; k < 4; ++k)
        PutHex(tail, RecordStart(tail), wm::kRecordCheckField[k], wm::kRecordCheckDigits, checks[size_t(k)]);
}

// The index in a WholeArchive tail of the seal's free character c (from 0).
size_t FreeChar(int c) {
    const int line = c / kSealLineChars, column = c % kSealLineChars;
    return sizeof kSealMarker - 1 + size_t(line * (kSealLineChars + 2) + column);
}

// The four sums in one word, sum k in bits 16k to 16k + 15.
uint64_t Packed(const uint16_t (&sums)[4]) {
    uint64_t word = 0;
    for (int k = 0; k < 4; ++k) word |= uint64_t(sums[k]) << (16 * k);
    return word;
}

// How the four sums of an archive of archiveSize bytes change when diff is
// XORed into its last diff.size() bytes. Each CRC step is linear in the
// register and the byte, and seeds and masks are constants, so the change is
// the four sums of diff alone from a zero register without masks: block
// boundaries no longer matter, only the skipped positions, which repeat
// every 256 bytes of the archive (blocks are multiples of 256).
uint64_t SumsChange(int64_t archiveSize, const Tail& diff) {
    // Zeros leave a zero register alone: the change's own leading zeros are
    // dropped, and zeros put in front instead so that buffer position i
    // (from 1) has the low 8 bits of the archive's in-block position.
    const auto first = std::find_if(diff.begin(), diff.end(), [](uint8_t b) { return b != 0; });
    const int64_t changed = int64_t(diff.end() - first);
    std::vector<uint8_t> block(size_t((archiveSize - changed) % 256), 0);
    block.insert(block.end(), first, diff.end());
    uint16_t change[4];
    for (int k = 0; k < 4; ++k)
        change[k] = wm::BlockSum(0, wm::kSumParameters[k].skip, 0, block.data(), uint16_t(block.size()));
    return Packed(change);
}

// Which of the kFreeBits columns XOR to target, by Gaussian elimination
// over GF(2); nullopt when no choice does. Columns are asked for in order
// and only until they span all 64 bits, which a few dozen usually do.
template <typename Column>
std::optional<std::bitset<kFreeBits>> Solve(Column column, uint64_t target) {
    struct Row {
        uint64_t value;
        std::bitset<kFreeBits> used;  // the columns it is the sum of
    };
    std::array<std::optional<Row>, kSumBits> pivots;  // by their highest bit
    const auto reduce = [&](Row& row) {
        for (int bit = kSumBits - 1; bit >= 0; --bit)
            if ((row.value >> bit & 1) && pivots[size_t(bit)]) {
                row.value ^= pivots[size_t(bit)]->value;
                row.used ^= pivots[size_t(bit)]->used;
            }
    };
    int rank = 0;
    for (int j = 0; j < kFreeBits && rank < kSumBits; ++j) {
        Row row{column(j), {}};
        row.used.set(size_t(j));
        reduce(row);
        if (row.value == 0) continue;
        pivots[size_t(63 - __builtin_clzll(row.value))] = row;
        ++rank;
    }
    Row wanted{target, {}};
    reduce(wanted);
    if (wanted.value != 0) return std::nullopt;
    return wanted.used;
}

// A WholeArchive placeholder completed: the check fields take the sums
// the archive has with the placeholder, then the seal's free bits undo the
// change that writing them made.
std::optional<Tail> Seal(int64_t archiveSize, const Sums& placeholderSums) {
    const Tail placeholder = PlaceholderTail(RecordForm::WholeArchive);
    Tail tail = placeholder;
    PutChecks(tail, placeholderSums);
    Tail diff(tail.size());
    for (size_t i = 0; i < tail.size(); ++i) diff[i] = tail[i] ^ placeholder[i];
    const uint64_t target = SumsChange(archiveSize, diff);

    const auto changeOfBit = [&](int b) {  // the change free bit b makes
        Tail flip(tail.size(), 0);
        flip[FreeChar(b / kFreeBitsPerChar)] = uint8_t(1 << (b % kFreeBitsPerChar));
        return SumsChange(archiveSize, flip);
    };
    const auto flips = Solve(changeOfBit, target);
    if (!flips) return std::nullopt;
    for (int b = 0; b < kFreeBits; ++b)
        if ((*flips)[size_t(b)]) tail[FreeChar(b / kFreeBitsPerChar)] ^= uint8_t(1 << (b % kFreeBitsPerChar));
    return tail;
}

}  // namespace

RecordForm FormFor(int64_t archiveSize) {
    return archiveSize <= kLargestLeadingStretch ? RecordForm::LeadingStretch : RecordForm::WholeArchive;
}

int64_t SummedLengthFor(RecordForm form, int64_t archiveSize) {
    return form == RecordForm::LeadingStretch ? archiveSize - kRecordSize : archiveSize;
}

Tail PlaceholderTail(RecordForm form) {
    Tail tail;
    if (form == RecordForm::WholeArchive) {
        tail.assign(kSealMarker, kSealMarker + sizeof kSealMarker - 1);
        for (int line = 0; line < kSealLines; ++line) {
            tail.insert(tail.end(), size_t(kSealLineChars), kFreeBase);
            tail.push_back('\r');
            tail.push_back('\n');
        }
    }
    const size_t at = tail.size();
    tail.resize(at + size_t(kRecordSize), ' ');
    PutText(tail, at, 1, kRecordMarker, sizeof kRecordMarker - 1);
    for (int p = wm::kRecordLengthField; p < kNoteStart; ++p) tail[at + size_t(p) - 1] = '0';
    PutText(tail, at, kNoteStart, kRecordNote, sizeof kRecordNote - 1);
    PutText(tail, at, wm::kRecordReadSize + 1, kRecordEnd, sizeof kRecordEnd - 1);
    return tail;
}

std::optional<Tail> CompleteTail(RecordForm form, int64_t archiveSize, const Sums& placeholderSums) {
    if (form == RecordForm::WholeArchive) return Seal(archiveSize, placeholderSums);
    if (archiveSize < kRecordSize || FormFor(archiveSize) != form) return std::nullopt;
    Tail tail = PlaceholderTail(form);
    PutHex(tail, 0, wm::kRecordLengthField, wm::kRecordLengthDigits, uint32_t(archiveSize - kRecordSize + 2));
    PutChecks(tail, placeholderSums);  // the record is not summed
    return tail;
}

size_t OurTailSize(const std::string& comment) {
    const size_t marker = sizeof kRecordMarker - 1, record = size_t(kRecordSize);
    if (comment.size() < record || comment.compare(comment.size() - record, marker, kRecordMarker) != 0) return 0;
    const size_t sealed = record + size_t(kSealSize);
    if (comment.size() >= sealed && comment.compare(comment.size() - sealed, sizeof kSealMarker - 1, kSealMarker) == 0)
        return sealed;
    return record;
}

}  // namespace wmrelease
