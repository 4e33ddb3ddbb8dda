// Building and reading release files: the installer image, filler, the masked
// directory at the image's DirectoryOffset, then the eighteen scrambled
// entries. Used by the pack, list and unpack commands and by the tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "payload/format.h"

namespace wmrelease {

using Bytes = std::vector<uint8_t>;

// The end of the executable image inside a file's bytes (the core's rule), or
// nullopt when its header is neither ELF nor MZ.
std::optional<int32_t> ImageEnd(const Bytes& image);

// Builds a release from an installer image and the eighteen files' contents in
// entry order. On failure returns nullopt and says why in *error.
std::optional<Bytes> BuildRelease(const Bytes& image, const std::array<Bytes, wm::kEntryCount>& files,
                                  std::string* error);

struct DirectoryEntry {
    std::string storedName;  // from StoredNames, for information only
    int32_t size = 0;
    int32_t offset = 0;
};

struct ReleaseDirectory {
    int32_t directoryOffset = 0;
    int32_t totalSize = 0;
    std::array<DirectoryEntry, wm::kEntryCount> entries;
};

// Reads and unmasks the directory of a release file; nullopt with *error when
// the file is too short for it.
std::optional<ReleaseDirectory> ReadDirectory(const Bytes& release, std::string* error);

// The eighteen files as the installer writes them (entry k under
// wm::EntryNames[k-1]): unscrambled with the installer's key rule, cut short
// where the file ends before an entry does.
std::optional<std::array<Bytes, wm::kEntryCount>> UnpackEntries(const Bytes& release, std::string* error);

// Whole-file helpers with clear errors.
std::optional<Bytes> ReadWholeFile(const std::string& path, std::string* error);
bool WriteWholeFile(const std::string& path, const Bytes& bytes, std::string* error);

}  // namespace wmrelease
