// Release files as the installer reads them: every offset, mask byte and key
// comes from the core's format constants and its image-end rule, so what is
// built here is what the installer finds.
#include "wmrelease/release_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "payload/image_end.h"
#include "payload/program_file.h"
#include "wmrelease/image_mark.h"

namespace wmrelease {

namespace {

using wm::kDirectorySize;
using wm::kDosDirectoryOffset;
using wm::kEntryCount;

// The mask byte of directory byte i, as a ProgramHead position (1-based).
constexpr int32_t MaskPosition(int i) { return kDosDirectoryOffset + 1 + i - wm::kMaskDistance; }

// Mask bytes and keys all lie in the file's first 46,000 bytes, which are
// ProgramHead's first part wherever the directory stands.
static_assert(MaskPosition(0) >= 1 && MaskPosition(kDirectorySize - 1) <= kDosDirectoryOffset);
static_assert(wm::KeyPosition(1) >= 1 && wm::KeyPosition(kEntryCount) <= kDosDirectoryOffset);

constexpr size_t kBlock = 1 << 18;

// The first 46,000 bytes of a file, which hold every mask byte and key
// (zero where the file is shorter: the filler).
struct Head {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(kDosDirectoryOffset), 0);
    uint8_t At(int32_t position) const { return bytes[size_t(position) - 1]; }
};

bool ReadHead(const Source& file, Head* head) {
    const size_t n = size_t(std::min<int64_t>(file.size, kDosDirectoryOffset));
    return n == 0 || file.read(0, head->bytes.data(), n) == int64_t(n);
}

int32_t ReadAt(void* context, int32_t offset, void* buf, int32_t n) {
    const Source& source = *static_cast<const Source*>(context);
    if (offset < 0 || n < 0 || offset >= source.size) return 0;
    const int64_t got = source.read(offset, static_cast<uint8_t*>(buf), size_t(n));
    return got < 0 ? 0 : int32_t(got);
}

int32_t RawImageEnd(const Source& file) { return wm::ExecutableImageEnd(ReadAt, const_cast<Source*>(&file)); }

std::string Number(uint64_t value) { return std::to_string(value); }

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
}

}  // namespace

Source MemorySource(const Bytes& bytes) {
    return Source{int64_t(bytes.size()), [&bytes](int64_t offset, uint8_t* buf, size_t n) {
                      if (offset < 0 || uint64_t(offset) >= bytes.size()) return int64_t(0);
                      const size_t count = std::min(n, bytes.size() - size_t(offset));
                      std::memcpy(buf, bytes.data() + offset, count);
                      return int64_t(count);
                  }};
}

std::optional<int32_t> ImageEnd(const Source& image) {
    const int32_t end = RawImageEnd(image);
    if (end < 0) return std::nullopt;
    return end;
}

std::optional<int32_t> ImageEnd(const Bytes& image) { return ImageEnd(MemorySource(image)); }

int32_t ReleaseDirectoryOffset(const Bytes& file) {
    const Source source = MemorySource(file);
    return wm::DirectoryOffsetFor(RawImageEnd(source));
}

std::optional<bool> HoldsImageMark(const Source& file, int64_t n) {
    const std::string mark = InstallerImageMark();
    n = std::min(n, file.size);
    std::vector<uint8_t> block(kBlock + mark.size());
    size_t kept = 0;  // the end of the block before, so a mark across blocks is found
    for (int64_t at = 0; at < n;) {
        const size_t want = size_t(std::min<int64_t>(int64_t(kBlock), n - at));
        const int64_t got = file.read(at, block.data() + kept, want);
        if (got <= 0) return std::nullopt;
        const auto end = block.begin() + std::ptrdiff_t(kept + size_t(got));
        if (std::search(block.begin(), end, mark.begin(), mark.end()) != end) return true;
        at += got;
        kept = std::min(kept + size_t(got), mark.size() - 1);
        std::copy(end - std::ptrdiff_t(kept), end, block.begin());
    }
    return false;
}

std::string ImageKind(const Source& file) {
    uint8_t magic[4] = {};
    const int64_t got = file.read(0, magic, sizeof magic);
    if (got >= 4 && std::memcmp(magic, "\x7F" "ELF", 4) == 0) return "host";
    if (got >= 2 && magic[0] == 'M' && magic[1] == 'Z') return "DOS";
    return "";
}

std::optional<ReleaseLayout> PlanRelease(const Bytes& image, const std::array<uint64_t, kEntryCount>& sizes,
                                         std::string* error) {
    const Source source = MemorySource(image);
    return PlanRelease(RawImageEnd(source), image.size(), sizes, error);
}

std::optional<ReleaseLayout> PlanRelease(int32_t imageEnd, uint64_t imageSize,
                                         const std::array<uint64_t, kEntryCount>& sizes, std::string* error) {
    ReleaseLayout layout;
    layout.imageEnd = imageEnd;
    if (layout.imageEnd < 0 && imageSize > uint64_t(kDosDirectoryOffset)) {
        Fail(error, "the image's header is neither ELF nor MZ, or its tables cannot be read, and the image has " +
                        Number(imageSize) + " bytes: over " + Number(kDosDirectoryOffset) +
                        ", so the installer could not find its directory");
        return std::nullopt;
    }
    layout.directoryOffset = wm::DirectoryOffsetFor(layout.imageEnd);
    if (imageSize > uint64_t(layout.directoryOffset)) {
        Fail(error, "the image has " + Number(imageSize) + " bytes, but its header says it ends at " +
                        Number(uint64_t(layout.imageEnd)) + ", and the bytes beyond would overlap the directory at " +
                        Number(uint64_t(layout.directoryOffset)) + " (is it a release file already?)");
        return std::nullopt;
    }
    uint64_t total = uint64_t(layout.directoryOffset) + kDirectorySize;
    for (int k = 0; k < kEntryCount; ++k) {
        layout.offsets[size_t(k)] = int32_t(std::min(total, uint64_t(INT32_MAX)));
        const uint64_t size = sizes[size_t(k)];
        total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
    }
    if (total > uint64_t(INT32_MAX)) {
        Fail(error, "the release would be " + Number(total) +
                        " bytes: more than the signed 32-bit total size allows (" + Number(INT32_MAX) + ")");
        return std::nullopt;
    }
    layout.totalSize = int32_t(total);
    return layout;
}

std::string FillerProblem(size_t imageSize) {
    int keys = 0, masks = 0;
    for (int k = 1; k <= kEntryCount; ++k) keys += size_t(wm::KeyPosition(k)) > imageSize;
    for (int i = 0; i < kDirectorySize; ++i) masks += size_t(MaskPosition(i)) > imageSize;
    if (keys == 0 && masks == 0) return "";
    return "the image has only " + Number(imageSize) + " bytes: " + Number(keys) + " of the " +
           Number(kEntryCount) + " entry keys and " + Number(masks) + " of the " + Number(kDirectorySize) +
           " directory mask bytes would fall in the zero filler and leave those bytes unscrambled";
}

namespace {

// count bytes of from at offset into out, each XORed with key.
bool CopyXored(const Source& from, int64_t offset, int64_t count, uint8_t key, const Sink& out, Progress* progress,
               std::string* error, const std::string& name) {
    std::vector<uint8_t> block(kBlock);
    while (count > 0) {
        const size_t want = size_t(std::min<int64_t>(count, int64_t(kBlock)));
        const int64_t got = from.read(offset, block.data(), want);
        if (got <= 0) return Fail(error, "cannot read " + name + (got < 0 ? std::string(": ") + std::strerror(errno) : ": it ended early"));
        if (key != 0)
            for (int64_t i = 0; i < got; ++i) block[size_t(i)] ^= key;
        if (!out(block.data(), size_t(got))) return Fail(error, std::string("cannot write: ") + std::strerror(errno));
        if (progress != nullptr) progress->Advance(got);
        offset += got;
        count -= got;
    }
    return true;
}

}  // namespace

bool WriteRelease(const Source& image, const std::array<Source, kEntryCount>& files, const ReleaseLayout& layout,
                  const Sink& out, Progress* progress, std::string* error) {
    Head head;
    if (!ReadHead(image, &head)) return Fail(error, std::string("cannot read the image: ") + std::strerror(errno));
    if (!CopyXored(image, 0, image.size, 0, out, progress, error, "the image")) return false;
    const std::vector<uint8_t> filler(size_t(layout.directoryOffset - image.size), 0);
    if (!out(filler.data(), filler.size())) return Fail(error, std::string("cannot write: ") + std::strerror(errno));

    uint8_t directory[kDirectorySize] = {};
    wm::PutLe32(directory + wm::kDirTotalSize, uint32_t(layout.totalSize));
    for (int k = 0; k < kEntryCount; ++k) {
        uint8_t* stored = directory + wm::kDirStoredNames + wm::kStoredNameSize * k;
        const size_t length = std::min(std::strlen(wm::EntryNames[k]), size_t(wm::kStoredNameSize - 1));
        stored[0] = uint8_t(length);
        std::memcpy(stored + 1, wm::EntryNames[k], length);
        wm::PutLe32(directory + wm::kDirEntrySizes + 4 * k, uint32_t(files[size_t(k)].size));
        wm::PutLe32(directory + wm::kDirEntryOffsets + 4 * k, uint32_t(layout.offsets[size_t(k)]));
    }
    for (int i = 0; i < kDirectorySize; ++i) directory[i] ^= head.At(MaskPosition(i));
    if (!out(directory, kDirectorySize)) return Fail(error, std::string("cannot write: ") + std::strerror(errno));

    for (int k = 0; k < kEntryCount; ++k)
        if (!CopyXored(files[size_t(k)], 0, files[size_t(k)].size, head.At(wm::KeyPosition(k + 1)), out, progress,
                       error, wm::EntryNames[k]))
            return false;
    return true;
}

std::string FinishedHeaderProblem(const Source& release, const ReleaseLayout& layout) {
    // The installer reads the header of the finished file, not of the image
    // alone: an image cut short could read differently once filler and
    // payload follow it.
    const int32_t offset = wm::DirectoryOffsetFor(RawImageEnd(release));
    if (offset == layout.directoryOffset) return "";
    return "the image's header describes an image that does not end where the file does (is it cut "
           "short?): with the payload behind it the installer would look for its directory at " +
           Number(uint64_t(offset)) + ", not at " + Number(uint64_t(layout.directoryOffset));
}

std::optional<Bytes> BuildRelease(const Bytes& image, const std::array<Bytes, kEntryCount>& files,
                                  std::string* error) {
    std::array<uint64_t, kEntryCount> sizes{};
    std::array<Source, kEntryCount> sources;
    for (int k = 0; k < kEntryCount; ++k) {
        sizes[size_t(k)] = files[size_t(k)].size();
        sources[size_t(k)] = MemorySource(files[size_t(k)]);
    }
    const std::optional<ReleaseLayout> layout = PlanRelease(image, sizes, error);
    if (!layout) return std::nullopt;
    Bytes release;
    release.reserve(size_t(layout->totalSize));
    const Sink sink = [&release](const uint8_t* bytes, size_t n) {
        release.insert(release.end(), bytes, bytes + n);
        return true;
    };
    if (!WriteRelease(MemorySource(image), sources, *layout, sink, nullptr, error)) return std::nullopt;
    std::string problem = FinishedHeaderProblem(MemorySource(release), *layout);
    if (problem.empty()) problem = FillerProblem(image.size());
    if (!problem.empty()) {
        Fail(error, problem);
        return std::nullopt;
    }
    return release;
}

std::optional<ReleaseDirectory> ReadDirectory(const Bytes& release, std::string* error) {
    return ReadDirectory(MemorySource(release), error);
}

std::optional<ReleaseDirectory> ReadDirectory(const Source& release, std::string* error) {
    if (release.size < int64_t(kDosDirectoryOffset)) {
        Fail(error, "the file has " + Number(uint64_t(release.size)) + " bytes, fewer than the " +
                        Number(kDosDirectoryOffset) + " before any release directory");
        return std::nullopt;
    }
    ReleaseDirectory dir;
    dir.imageEnd = RawImageEnd(release);
    dir.directoryOffset = wm::DirectoryOffsetFor(dir.imageEnd);
    uint8_t plain[kDirectorySize];
    Head head;
    if (release.size < int64_t(dir.directoryOffset) + kDirectorySize) {
        Fail(error, "the file has " + Number(uint64_t(release.size)) + " bytes and ends before its " +
                        Number(kDirectorySize) + "-byte directory at " + Number(uint64_t(dir.directoryOffset)));
        return std::nullopt;
    }
    if (!ReadHead(release, &head) || release.read(dir.directoryOffset, plain, kDirectorySize) != kDirectorySize) {
        Fail(error, std::string("cannot read the directory: ") + std::strerror(errno));
        return std::nullopt;
    }
    for (int i = 0; i < kDirectorySize; ++i) plain[i] ^= head.At(MaskPosition(i));

    dir.totalSize = int32_t(wm::GetLe32(plain + wm::kDirTotalSize));
    for (int k = 0; k < kEntryCount; ++k) {
        DirectoryEntry& e = dir.entries[size_t(k)];
        const uint8_t* stored = plain + wm::kDirStoredNames + wm::kStoredNameSize * k;
        const size_t length = std::min(size_t(stored[0]), size_t(wm::kStoredNameSize - 1));
        e.storedName.assign(reinterpret_cast<const char*>(stored + 1), length);
        e.size = int32_t(wm::GetLe32(plain + wm::kDirEntrySizes + 4 * k));
        e.offset = int32_t(wm::GetLe32(plain + wm::kDirEntryOffsets + 4 * k));
        e.key = head.At(wm::KeyPosition(k + 1));
    }
    return dir;
}

int64_t EntryBytesPresent(const DirectoryEntry& e, int64_t fileSize) {
    // The installer reads what is there from the entry's offset on.
    if (e.size <= 0 || e.offset < 0 || e.offset >= fileSize) return 0;
    return std::min<int64_t>(fileSize - e.offset, e.size);
}

bool UnpackEntry(const Source& release, const DirectoryEntry& e, const Sink& out, Progress* progress,
                 std::string* error) {
    return CopyXored(release, e.offset, EntryBytesPresent(e, release.size), e.key, out, progress, error, "the release");
}

std::optional<std::array<Bytes, kEntryCount>> UnpackEntries(const Bytes& release, std::string* error) {
    const std::optional<ReleaseDirectory> dir = ReadDirectory(release, error);
    if (!dir) return std::nullopt;
    std::array<Bytes, kEntryCount> files;
    const Source source = MemorySource(release);
    for (int k = 0; k < kEntryCount; ++k) {
        Bytes& out = files[size_t(k)];
        const Sink sink = [&out](const uint8_t* bytes, size_t n) {
            out.insert(out.end(), bytes, bytes + n);
            return true;
        };
        if (!UnpackEntry(source, dir->entries[size_t(k)], sink, nullptr, error)) return std::nullopt;
    }
    return files;
}

std::optional<Bytes> ReadWholeFile(const std::string& path, std::string* error) {
    const std::optional<InputFile> file = InputFile::Open(path, error);
    if (!file) return std::nullopt;
    Bytes bytes(size_t(file->size()));
    if (!bytes.empty() && file->source().read(0, bytes.data(), bytes.size()) != int64_t(bytes.size())) {
        Fail(error, "cannot read " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    return bytes;
}

bool WriteWholeFile(const std::string& path, const Bytes& bytes, std::string* error, unsigned mode) {
    std::optional<OutputFile> out = OutputFile::Create(path, mode, error);
    if (!out) return false;
    if (!out->sink()(bytes.data(), bytes.size())) return Fail(error, "cannot write " + path + ": " + std::strerror(errno));
    return out->Commit(error);
}

bool SetReleaseDate(const std::string& path, std::string* error) {
    std::tm when = {};
    when.tm_year = (wm::kReleaseDateWord >> 9) + 1980 - 1900;
    when.tm_mon = ((wm::kReleaseDateWord >> 5) & 15) - 1;
    when.tm_mday = wm::kReleaseDateWord & 31;
    when.tm_hour = wm::kReleaseTimeWord >> 11;
    when.tm_min = (wm::kReleaseTimeWord >> 5) & 63;
    when.tm_sec = (wm::kReleaseTimeWord & 31) * 2;
    when.tm_isdst = -1;  // whatever local time was in force that day
    const std::time_t t = std::mktime(&when);
    const timespec times[2] = {{t, 0}, {t, 0}};
    if (t == std::time_t(-1) || utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        return Fail(error, "cannot set the date of " + path + ": " + std::strerror(errno));
    return true;
}

}  // namespace wmrelease
