// The check record as the release process writes it: the last 70 bytes of
// the archive, which are the end of the ZIP archive comment. The installer
// reads record bytes 1-67 and interprets 6-26; the rest is ours, readable
// text so the comment makes sense in any ZIP lister.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "payload/format.h"

namespace wmrelease {

constexpr int kRecordSize = wm::kRecordBack;  // 70
using Record = std::array<uint8_t, kRecordSize>;

// Record bytes 1-5: marks the end of a comment as a record of ours, so a
// second stamp replaces it.
constexpr char kRecordMarker[] = "WMCHK";

// Five characters that the installer's digit rule reads as value, plain
// hexadecimal digits whenever they suffice; nullopt when no five characters
// can say it.
std::optional<std::array<uint8_t, wm::kRecordLengthDigits>> LengthFieldFor(int64_t value);

// The sizes S an archive may have once stamped: those whose record can say
// S - 70 + 2 in its length field, so that the installer sums exactly what
// lies before the record. Inclusive spans, ascending.
using Span = std::pair<int64_t, int64_t>;
std::vector<Span> StampableSizes();
bool Stampable(int64_t archiveSize);

// The record of an archive of archiveSize bytes whose first archiveSize - 70
// bytes give these four sums; nullopt when the archive is not Stampable.
std::optional<Record> BuildRecord(int64_t archiveSize, const std::array<uint16_t, 4>& sums);

// A record of plain characters, to hold the place while the archive is
// written.
Record PlaceholderRecord();

// Whether the comment ends in a record of ours.
bool EndsWithRecord(const std::string& comment);

}  // namespace wmrelease
