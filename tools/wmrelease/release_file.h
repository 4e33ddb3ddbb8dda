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
#include "wmrelease/files.h"

namespace wmrelease {

using Bytes = std::vector<uint8_t>;

// The end of the executable image inside a file's bytes (the core's rule), or
// nullopt when its header is neither ELF nor MZ.
std::optional<int32_t> ImageEnd(const Bytes& image);

// The same for bytes read by offset.
std::optional<int32_t> ImageEnd(const Source& image);

// Where the installer looks for the directory of a program file: behind the
// image its header describes, or at 46,000 when the header is unknown.
int32_t ReleaseDirectoryOffset(const Bytes& file);

Source MemorySource(const Bytes& bytes);

// Whether the first n bytes of a file hold the installer image mark
// (image_mark.h); nullopt when they cannot be read.
std::optional<bool> HoldsImageMark(const Source& file, int64_t n);

// What kind of installer image a header makes a file: "host" (ELF) or
// "DOS" (MZ); empty for neither.
std::string ImageKind(const Source& file);

// Where everything goes in a release built from this image and entries of
// these sizes (entry order).
struct ReleaseLayout {
    int32_t imageEnd = -1;  // from the image's header; -1 when it is unknown
    int32_t directoryOffset = 0;
    std::array<int32_t, wm::kEntryCount> offsets{};
    int32_t totalSize = 0;
};

// Refuses, with the reason in *error, an unknown image too long for the
// installer to find its directory, an image reaching past its directory
// offset (bytes beyond the end its header gives), and a release whose size
// does not fit the signed 32-bit TotalSize.
std::optional<ReleaseLayout> PlanRelease(const Bytes& image, const std::array<uint64_t, wm::kEntryCount>& sizes,
                                         std::string* error);
std::optional<ReleaseLayout> PlanRelease(int32_t imageEnd, uint64_t imageSize,
                                         const std::array<uint64_t, wm::kEntryCount>& sizes, std::string* error);

// Writes the release of this layout block by block: the image, filler, the
// masked directory, the scrambled entries. Reading or writing failures
// return false with *error; progress, when given, counts the bytes.
bool WriteRelease(const Source& image, const std::array<Source, wm::kEntryCount>& files, const ReleaseLayout& layout,
                  const Sink& out, Progress* progress, std::string* error);

// Why a written release would not be read as planned: its header, read with
// the payload behind it, puts the directory elsewhere. Empty when it is sound.
std::string FinishedHeaderProblem(const Source& release, const ReleaseLayout& layout);

// Why an image this short cannot carry a release: some entry keys or mask
// bytes would fall beyond it, in the zero filler, and leave those bytes as
// they are. Empty when every one lies inside the image. BuildRelease refuses
// such an image.
std::string FillerProblem(size_t imageSize);

// Builds a release from an installer image and the eighteen files' contents in
// entry order. On failure returns nullopt and says why in *error.
std::optional<Bytes> BuildRelease(const Bytes& image, const std::array<Bytes, wm::kEntryCount>& files,
                                  std::string* error);

struct DirectoryEntry {
    std::string storedName;  // from StoredNames, for information only
    int32_t size = 0;
    int32_t offset = 0;
    uint8_t key = 0;  // EntryKey, from the file's own head
};

struct ReleaseDirectory {
    int32_t imageEnd = -1;  // from the file's header; -1 when it is unknown
    int32_t directoryOffset = 0;
    int32_t totalSize = 0;
    std::array<DirectoryEntry, wm::kEntryCount> entries;
};

// Reads and unmasks the directory of a release file; nullopt with *error when
// the file is too short for it.
std::optional<ReleaseDirectory> ReadDirectory(const Bytes& release, std::string* error);
std::optional<ReleaseDirectory> ReadDirectory(const Source& release, std::string* error);

// How much of entry e a file of this size holds, as the installer reads it:
// nothing for a negative size or an offset outside the file, the part up to
// the end for an entry running past it.
int64_t EntryBytesPresent(const DirectoryEntry& e, int64_t fileSize);

// Entry e unscrambled into out, block by block.
bool UnpackEntry(const Source& release, const DirectoryEntry& e, const Sink& out, Progress* progress,
                 std::string* error);

// The eighteen files as the installer writes them (entry k under
// wm::EntryNames[k-1]): unscrambled with the installer's key rule, cut short
// where the file ends before an entry does.
std::optional<std::array<Bytes, wm::kEntryCount>> UnpackEntries(const Bytes& release, std::string* error);

// Whole-file helpers with clear errors. Writing goes through a temporary file
// in the same folder and a rename, so a reader never sees half a file; mode is
// narrowed by the umask as for any new file.
std::optional<Bytes> ReadWholeFile(const std::string& path, std::string* error);
bool WriteWholeFile(const std::string& path, const Bytes& bytes, std::string* error, unsigned mode = 0644);

// Gives a file the installer's release date and time, in local time.
bool SetReleaseDate(const std::string& path, std::string* error);

}  // namespace wmrelease
