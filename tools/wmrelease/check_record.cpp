#include "wmrelease/check_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "integrity/release_check.h"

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

struct Digit {
    int value;
    uint8_t code;
};

// One character for each value the installer's digit rule can give, the
// plainest first: hexadecimal digits, letters, other printable characters,
// then control and high codes.
const std::vector<Digit>& DigitAlphabet() {
    static const std::vector<Digit> alphabet = [] {
        std::vector<int> codes;
        for (int c = '0'; c <= '9'; ++c) codes.push_back(c);
        for (int c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
        for (int c = ' '; c <= '~'; ++c) codes.push_back(c);
        for (int c = 0; c <= 255; ++c) codes.push_back(c);
        std::vector<Digit> digits;
        for (int c : codes) {
            const int value = wm::HexDigitValue(uint8_t(c));
            bool known = false;
            for (const Digit& d : digits) known = known || d.value == value;
            if (!known) digits.push_back({value, uint8_t(c)});
        }
        return digits;
    }();
    return alphabet;
}

// Joins spans that touch or overlap; the result is ascending and disjoint.
std::vector<Span> Merge(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end());
    std::vector<Span> merged;
    for (const Span& s : spans) {
        if (!merged.empty() && s.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

// The values that n digits can say, as spans. One digit more turns a span
// [lo, hi] and a span of digit values [a, b] into [16 lo + a, 16 hi + b]:
// without gaps, since every run of digit values is at least 16 long.
const std::vector<Span>& SayableValues(int n) {
    static const std::vector<std::vector<Span>> byDigits = [] {
        std::vector<Span> digitSpans;
        for (const Digit& d : DigitAlphabet()) digitSpans.push_back({d.value, d.value});
        digitSpans = Merge(digitSpans);
        for (const Span& d : digitSpans)
            if (d.second - d.first + 1 < 16) std::abort();  // the spans below would have gaps
        std::vector<std::vector<Span>> table{{{0, 0}}};
        for (int k = 1; k <= wm::kRecordLengthDigits; ++k) {
            std::vector<Span> next;
            for (const Span& v : table.back())
                for (const Span& d : digitSpans) next.push_back({16 * v.first + d.first, 16 * v.second + d.second});
            table.push_back(Merge(next));
        }
        return table;
    }();
    return byDigits[size_t(n)];
}

bool Within(int64_t value, const std::vector<Span>& spans) {
    for (const Span& s : spans)
        if (value >= s.first && value <= s.second) return true;
    return false;
}

// Fills out[0..n-1] so that its digits, most significant first, read as
// value: the last digit is the plainest that leaves a sayable rest.
bool Encode(int64_t value, int n, uint8_t* out) {
    if (n == 0) return value == 0;
    if (!Within(value, SayableValues(n))) return false;
    for (const Digit& d : DigitAlphabet()) {
        if ((value - d.value) % 16 != 0) continue;
        if (Encode((value - d.value) / 16, n - 1, out)) {
            out[n - 1] = d.code;
            return true;
        }
    }
    return false;
}

void PutText(Record& record, int position, const char* text, size_t n) {
    std::memcpy(record.data() + position - 1, text, n);
}

}  // namespace

std::optional<std::array<uint8_t, wm::kRecordLengthDigits>> LengthFieldFor(int64_t value) {
    std::array<uint8_t, wm::kRecordLengthDigits> field{};
    if (!Encode(value, wm::kRecordLengthDigits, field.data())) return std::nullopt;
    return field;
}

std::vector<Span> StampableSizes() {
    // An archive of S bytes needs S - 70 + 2 in its length field.
    constexpr int64_t kShift = kRecordSize - 2;
    std::vector<Span> sizes;
    for (const Span& v : SayableValues(wm::kRecordLengthDigits)) {
        const int64_t lo = std::max<int64_t>(v.first + kShift, kRecordSize);
        const int64_t hi = std::min<int64_t>(v.second + kShift, INT32_MAX);
        if (lo <= hi) sizes.push_back({lo, hi});
    }
    return sizes;
}

bool Stampable(int64_t archiveSize) { return Within(archiveSize, StampableSizes()); }

std::optional<Record> BuildRecord(int64_t archiveSize, const std::array<uint16_t, 4>& sums) {
    if (!Stampable(archiveSize)) return std::nullopt;
    Record record = PlaceholderRecord();
    const auto length = LengthFieldFor(archiveSize - kRecordSize + 2);
    std::memcpy(record.data() + wm::kRecordLengthField - 1, length->data(), length->size());
    for (int k = 0; k < 4; ++k) {
        char digits[wm::kRecordCheckDigits + 1];
        std::snprintf(digits, sizeof digits, "%04X", unsigned(sums[k]));
        PutText(record, wm::kRecordCheckField[k], digits, wm::kRecordCheckDigits);
    }
    return record;
}

Record PlaceholderRecord() {
    Record record;
    record.fill(' ');
    PutText(record, 1, kRecordMarker, sizeof kRecordMarker - 1);
    const int fieldsEnd = kNoteStart;
    for (int p = wm::kRecordLengthField; p < fieldsEnd; ++p) record[p - 1] = '0';
    PutText(record, kNoteStart, kRecordNote, sizeof kRecordNote - 1);
    PutText(record, wm::kRecordReadSize + 1, kRecordEnd, sizeof kRecordEnd - 1);
    return record;
}

bool EndsWithRecord(const std::string& comment) {
    const size_t marker = sizeof kRecordMarker - 1;
    return comment.size() >= size_t(kRecordSize) &&
           comment.compare(comment.size() - kRecordSize, marker, kRecordMarker) == 0;
}

}  // namespace wmrelease
