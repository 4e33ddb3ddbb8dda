// Stamping a release ZIP archive with its check record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace wmrelease {

struct StampResult {
    int64_t size = 0;          // of the stamped archive
    int32_t summedLength = 0;  // size - 70, or size when the whole archive is summed
    std::array<uint16_t, 4> checks{};  // the check fields, which the four sums equal
};

// Writes the check record as the end of the archive comment (after any
// comment of the archive's own, replacing an earlier record), so that the
// installer's test passes; the entries are left as they are. The archive is
// replaced only once a stamped copy has passed that test and reads back as
// the same archive; on any failure it is left unchanged, and *error says why.
std::optional<StampResult> StampArchive(const std::string& path, std::string* error);

// What stamp prints for a stamped archive.
void PrintStamped(const std::string& path, const StampResult& result);

// Why the file at path is no release archive to check or stamp (empty, too
// short for a record, the release program file or an installer image), with
// what to run instead; empty when it may be one.
std::string NoArchive(const std::string& path);

struct CommandInfo;
// What check does: the installer's test on the archive and its report, or
// the error told as the command info names; returns the exit code.
int ReportCheck(const CommandInfo& info, const std::string& path);

}  // namespace wmrelease
