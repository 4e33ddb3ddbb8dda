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

uint8_t HeadByte(const Bytes& file, int32_t position) { return file[size_t(position) - 1]; }

int32_t ReadAt(void* context, int32_t offset, void* buf, int32_t n) {
    const Bytes& bytes = *static_cast<const Bytes*>(context);
    if (offset < 0 || n < 0 || size_t(offset) >= bytes.size()) return 0;
    const size_t count = std::min(size_t(n), bytes.size() - size_t(offset));
    std::memcpy(buf, bytes.data() + offset, count);
    return int32_t(count);
}

int32_t RawImageEnd(const Bytes& file) { return wm::ExecutableImageEnd(ReadAt, const_cast<Bytes*>(&file)); }

std::string Number(uint64_t value) { return std::to_string(value); }

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
}

std::string SystemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::optional<int32_t> ImageEnd(const Bytes& image) {
    const int32_t end = RawImageEnd(image);
    if (end < 0) return std::nullopt;
    return end;
}

int32_t ReleaseDirectoryOffset(const Bytes& file) { return wm::DirectoryOffsetFor(RawImageEnd(file)); }

std::optional<ReleaseLayout> PlanRelease(const Bytes& image, const std::array<uint64_t, kEntryCount>& sizes,
                                         std::string* error) {
    ReleaseLayout layout;
    layout.imageEnd = RawImageEnd(image);
    if (layout.imageEnd < 0 && image.size() > size_t(kDosDirectoryOffset)) {
        Fail(error, "the image's header is neither ELF nor MZ, or its tables cannot be read, and the image has " +
                        Number(image.size()) + " bytes: over " + Number(kDosDirectoryOffset) +
                        ", so the installer could not find its directory");
        return std::nullopt;
    }
    layout.directoryOffset = wm::DirectoryOffsetFor(layout.imageEnd);
    if (image.size() > size_t(layout.directoryOffset)) {
        Fail(error, "the image has " + Number(image.size()) + " bytes, but its header says it ends at " +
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

std::optional<Bytes> BuildRelease(const Bytes& image, const std::array<Bytes, kEntryCount>& files,
                                  std::string* error) {
    std::array<uint64_t, kEntryCount> sizes{};
    for (int k = 0; k < kEntryCount; ++k) sizes[size_t(k)] = files[size_t(k)].size();
    const std::optional<ReleaseLayout> layout = PlanRelease(image, sizes, error);
    if (!layout) return std::nullopt;

    Bytes release(image);
    release.resize(size_t(layout->directoryOffset), 0);
    release.reserve(size_t(layout->totalSize));

    uint8_t directory[kDirectorySize] = {};
    wm::PutLe32(directory + wm::kDirTotalSize, uint32_t(layout->totalSize));
    for (int k = 0; k < kEntryCount; ++k) {
        uint8_t* stored = directory + wm::kDirStoredNames + wm::kStoredNameSize * k;
        const size_t length = std::min(std::strlen(wm::EntryNames[k]), size_t(wm::kStoredNameSize - 1));
        stored[0] = uint8_t(length);
        std::memcpy(stored + 1, wm::EntryNames[k], length);
        wm::PutLe32(directory + wm::kDirEntrySizes + 4 * k, uint32_t(files[size_t(k)].size()));
        wm::PutLe32(directory + wm::kDirEntryOffsets + 4 * k, uint32_t(layout->offsets[size_t(k)]));
    }
    for (int i = 0; i < kDirectorySize; ++i) release.push_back(directory[i] ^ HeadByte(release, MaskPosition(i)));

    for (int k = 0; k < kEntryCount; ++k) {
        const uint8_t key = HeadByte(release, wm::KeyPosition(k + 1));
        for (uint8_t b : files[size_t(k)]) release.push_back(b ^ key);
    }

    // The installer reads the header of the finished file, not of the image
    // alone: an image cut short could read differently once filler and
    // payload follow it.
    if (ReleaseDirectoryOffset(release) != layout->directoryOffset) {
        Fail(error, "the image's header describes an image that does not end where the file does (is it cut "
                    "short?): with the payload behind it the installer would look for its directory at " +
                        Number(uint64_t(ReleaseDirectoryOffset(release))) + ", not at " +
                        Number(uint64_t(layout->directoryOffset)));
        return std::nullopt;
    }
    if (const std::string problem = FillerProblem(image.size()); !problem.empty()) {
        Fail(error, problem);
        return std::nullopt;
    }
    return release;
}

std::optional<ReleaseDirectory> ReadDirectory(const Bytes& release, std::string* error) {
    if (release.size() < size_t(kDosDirectoryOffset)) {
        Fail(error, "the file has " + Number(release.size()) + " bytes, fewer than the " +
                        Number(kDosDirectoryOffset) + " before any release directory");
        return std::nullopt;
    }
    ReleaseDirectory dir;
    dir.imageEnd = RawImageEnd(release);
    dir.directoryOffset = wm::DirectoryOffsetFor(dir.imageEnd);
    if (release.size() < size_t(dir.directoryOffset) + kDirectorySize) {
        Fail(error, "the file has " + Number(release.size()) + " bytes and ends before its " +
                        Number(kDirectorySize) + "-byte directory at " + Number(uint64_t(dir.directoryOffset)));
        return std::nullopt;
    }
    uint8_t plain[kDirectorySize];
    for (int i = 0; i < kDirectorySize; ++i)
        plain[i] = release[size_t(dir.directoryOffset) + size_t(i)] ^ HeadByte(release, MaskPosition(i));

    dir.totalSize = int32_t(wm::GetLe32(plain + wm::kDirTotalSize));
    for (int k = 0; k < kEntryCount; ++k) {
        DirectoryEntry& e = dir.entries[size_t(k)];
        const uint8_t* stored = plain + wm::kDirStoredNames + wm::kStoredNameSize * k;
        const size_t length = std::min(size_t(stored[0]), size_t(wm::kStoredNameSize - 1));
        e.storedName.assign(reinterpret_cast<const char*>(stored + 1), length);
        e.size = int32_t(wm::GetLe32(plain + wm::kDirEntrySizes + 4 * k));
        e.offset = int32_t(wm::GetLe32(plain + wm::kDirEntryOffsets + 4 * k));
        e.key = HeadByte(release, wm::KeyPosition(k + 1));
    }
    return dir;
}

std::optional<std::array<Bytes, kEntryCount>> UnpackEntries(const Bytes& release, std::string* error) {
    const std::optional<ReleaseDirectory> dir = ReadDirectory(release, error);
    if (!dir) return std::nullopt;
    std::array<Bytes, kEntryCount> files;
    for (int k = 0; k < kEntryCount; ++k) {
        const DirectoryEntry& e = dir->entries[size_t(k)];
        // The installer reads what is there from the entry's offset on: a
        // negative size or an offset outside the file gives an empty file,
        // an entry running past the end a short one.
        if (e.size <= 0 || e.offset < 0 || size_t(e.offset) >= release.size()) continue;
        const size_t end = std::min(release.size(), size_t(e.offset) + size_t(e.size));
        Bytes& out = files[size_t(k)];
        out.assign(release.begin() + e.offset, release.begin() + std::ptrdiff_t(end));
        for (uint8_t& b : out) b ^= e.key;
    }
    return files;
}

std::optional<Bytes> ReadWholeFile(const std::string& path, std::string* error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail(error, SystemError("cannot open", path));
        return std::nullopt;
    }
    struct stat st = {};
    Bytes bytes;
    bool ok = fstat(fd, &st) == 0;
    if (ok && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        ok = false;
    }
    if (ok && S_ISREG(st.st_mode)) bytes.reserve(size_t(st.st_size));
    uint8_t block[1 << 16];
    for (ssize_t n = 1; ok && n != 0;) {
        n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        ok = n >= 0;
        if (n > 0) bytes.insert(bytes.end(), block, block + n);
    }
    if (!ok) Fail(error, SystemError("cannot read", path));
    close(fd);
    if (!ok) return std::nullopt;
    return bytes;
}

bool WriteWholeFile(const std::string& path, const Bytes& bytes, std::string* error, unsigned mode) {
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return Fail(error, SystemError("cannot create a temporary file beside", path));

    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, mode_t(mode) & ~mask) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ok = ok && fsync(fd) == 0;
    if (!ok) Fail(error, SystemError("cannot write", temp));
    if (close(fd) != 0 && ok) ok = Fail(error, SystemError("cannot write", temp));
    if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = Fail(error, SystemError("cannot write", path));
    if (!ok) unlink(temp.c_str());
    return ok;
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
        return Fail(error, SystemError("cannot set the date of", path));
    return true;
}

}  // namespace wmrelease
