// The end of the archive comment as the release process writes it: the
// 70-byte check record, which the installer reads from the archive's last 70
// bytes (bytes 1-67, interpreting 6-26), and for large archives a seal before
// it. Everything is printable text, so the comment makes sense in any ZIP
// lister.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "payload/format.h"

namespace wmrelease {

constexpr int kRecordSize = wm::kRecordBack;  // 70
using Sums = std::array<uint16_t, 4>;
using Tail = std::vector<uint8_t>;

// Record bytes 1-5: marks the end of a comment as a record of ours, so a
// second stamp replaces it.
constexpr char kRecordMarker[] = "WMCHK";

// How the record names what the installer sums. The length field is plain
// hexadecimal text in both.
enum class RecordForm {
    // Length field S - 68: the installer sums the S - 70 bytes before the
    // record. Five hexadecimal digits say it up to S = 1,048,643.
    LeadingStretch,
    // Length field 00000, whose value less 2 lies below the window S - 8192
    // .. S: the installer sums the whole archive, record included. The check
    // fields are chosen first and the seal's free bits then make the four sums
    // come out as them.
    WholeArchive,
};
constexpr int64_t kLargestLeadingStretch = 0xFFFFF + kRecordSize - 2;  // 1,048,643
RecordForm FormFor(int64_t archiveSize);

// The bytes the installer sums in an archive of archiveSize bytes.
int64_t SummedLengthFor(RecordForm form, int64_t archiveSize);

// The comment's end in this form with every field zero and the seal's free
// bits clear, to hold the place while the archive is written.
Tail PlaceholderTail(RecordForm form);

// The placeholder completed, given the four sums that the installer computes
// over SummedLengthFor(form, archiveSize) bytes while the placeholder stands
// at the archive's end: the tail with which the installer's test passes.
// nullopt when the seal's bits cannot make the sums come out (never for an
// archive that is WholeArchive, as the tests show for every alignment).
std::optional<Tail> CompleteTail(RecordForm form, int64_t archiveSize, const Sums& placeholderSums);

// The length of the tail of ours that ends the comment (the record, with its
// seal if any), 0 when it ends in none.
size_t OurTailSize(const std::string& comment);

// The seal's layout, for the tests: a fixed first line, then lines of free
// characters, each '@' to 'O' (0x40 and four free bits), ending in CR LF.
constexpr char kSealMarker[] = "WMSEAL\r\n";
constexpr int kSealLines = 4;
constexpr int kSealLineChars = 64;
constexpr int kSealSize = int(sizeof kSealMarker - 1) + kSealLines * (kSealLineChars + 2);  // 272

}  // namespace wmrelease
