#include "wmrelease/archive_pc.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "driver/driver.h"
#include "wmrelease/files.h"

namespace wmrelease {

namespace {

bool SamePath(const char* dosPath, const std::string& ours) {
    return strcasecmp(dosPath, ours.c_str()) == 0;  // DOS names ignore case
}

std::string TextString(const wm::Text& t) { return std::string(reinterpret_cast<const char*>(t.ch), t.len); }

// Makes an ArchivePc the core's machine with SourceDir on its directory for
// the life of one use, and puts SourceDir back afterwards.
class InstallerMachine {
public:
    InstallerMachine(const std::string& hostPath, int32_t size)
        : progress_("wmrelease: reading " + hostPath, size), pc_(hostPath, &progress_), savedDir_(wm::SourceDir) {
        wm::SetPc(pc_);
        wm::SourceDir = wm::MakeText(ArchivePc::DosDir().c_str());
    }
    ~InstallerMachine() { wm::SourceDir = savedDir_; }

private:
    Progress progress_;
    ArchivePc pc_;
    wm::Text savedDir_;
};

}  // namespace

std::optional<int32_t> UsableSize(const std::string& hostPath, std::string* error) {
    const std::optional<InputFile> file = InputFile::Open(hostPath, error);
    if (!file) return std::nullopt;
    if (file->size() > int64_t(std::numeric_limits<int32_t>::max())) {
        *error = hostPath + ": " + std::to_string(file->size()) + " bytes is more than a DOS file size can hold (" +
                 std::to_string(std::numeric_limits<int32_t>::max()) + ")";
        return std::nullopt;
    }
    return int32_t(file->size());
}

ArchivePc::ArchivePc(std::string hostPath, Progress* progress)
    : hostPath_(std::move(hostPath)), progress_(progress) {}

ArchivePc::~ArchivePc() {
    if (fd_ >= 0) ::close(fd_);
}

std::string ArchivePc::DosDir() { return "C:"; }
std::string ArchivePc::DosPath() { return DosDir() + "\\" + TextString(wm::ReleaseArchiveName()); }

int16_t ArchivePc::DosFindFirst(const char* pattern, uint8_t, wm::FindData& dta) {
    if (!SamePath(pattern, DosPath())) return -wm::kErrFileNotFound;
    std::error_code ec;
    const auto size = std::filesystem::file_size(hostPath_, ec);
    if (ec || size > uintmax_t(std::numeric_limits<uint32_t>::max())) return -wm::kErrFileNotFound;
    dta = wm::FindData{};
    dta.attr = wm::kAttrArchive;
    dta.size = uint32_t(size);
    const std::string name = TextString(wm::ReleaseArchiveName());
    std::memcpy(dta.name, name.c_str(), name.size() + 1);
    return 0;
}

int16_t ArchivePc::DosOpen(const char* path, uint8_t mode) {
    if (!SamePath(path, DosPath())) return -wm::kErrFileNotFound;
    if ((mode & 0x07) != wm::kOpenRead) return -wm::kErrAccessDenied;  // the archive is only read
    if (fd_ >= 0) return -wm::kErrTooManyOpenFiles;                       // the test opens it once
    fd_ = ::open(hostPath_.c_str(), O_RDONLY);
    if (fd_ < 0) return errno == ENOENT ? -wm::kErrFileNotFound : -wm::kErrAccessDenied;
    pointer_ = 0;
    return kHandle;
}

int16_t ArchivePc::DosClose(int16_t handle) {
    if (handle != kHandle || fd_ < 0) return -wm::kErrInvalidHandle;
    ::close(fd_);
    fd_ = -1;
    return 0;
}

int32_t ArchivePc::DosSeek(int16_t handle, int32_t offset, uint8_t method) {
    if (handle != kHandle || fd_ < 0) return -wm::kErrInvalidHandle;
    uint32_t base = 0;
    if (method == 1) {
        base = pointer_;
    } else if (method == 2) {
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        base = uint32_t(end);
    } else if (method != 0) {
        return -wm::kErrInvalidFunction;
    }
    // DOS refuses no position: one before the start wraps, and reads there
    // find nothing.
    pointer_ = base + uint32_t(offset);
    return int32_t(pointer_);
}

int32_t ArchivePc::DosRead(int16_t handle, uint16_t count, void* buf) {
    if (handle != kHandle || fd_ < 0) return -wm::kErrInvalidHandle;
    auto* out = static_cast<uint8_t*>(buf);
    int32_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, out + done, size_t(count - done), off_t(pointer_) + done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -wm::kErrAccessDenied;
        if (got == 0) break;
        done += int32_t(got);
    }
    pointer_ += uint32_t(done);
    if (progress_ != nullptr) progress_->Advance(done);
    return done;
}

std::optional<InstallerCheck> RunInstallerCheck(const std::string& hostPath, std::string* error) {
    const auto size = UsableSize(hostPath, error);
    if (!size) return std::nullopt;
    InstallerMachine machine(hostPath, *size);
    wm::FindData dta{};
    if (wm::ThePc().DosFindFirst(ArchivePc::DosPath().c_str(), wm::kAttrArchive, dta) != 0) {
        *error = hostPath + ": vanished";
        return std::nullopt;
    }
    InstallerCheck check;
    check.size = int32_t(dta.size);
    wm::RunReleaseCheck(wm::MakeText(dta.name), check.size, check.run);
    return check;
}

std::optional<std::array<uint16_t, 4>> SumWithInstallerCode(const std::string& hostPath,
                                                            int32_t summedLength, std::string* error) {
    const auto size = UsableSize(hostPath, error);
    if (!size) return std::nullopt;
    if (summedLength < 0 || summedLength > *size) {
        *error = hostPath + ": cannot sum " + std::to_string(summedLength) + " bytes of " + std::to_string(*size);
        return std::nullopt;
    }
    InstallerMachine machine(hostPath, summedLength);
    const int16_t handle = wm::HandleOpen(wm::MakeText(ArchivePc::DosPath().c_str()));
    uint16_t sums[4];
    const bool complete = handle >= 0 && wm::SumReleaseArchive(handle, summedLength, sums);
    wm::HandleClose(handle);
    if (!complete) {
        *error = hostPath + ": could not be read in full";
        return std::nullopt;
    }
    return std::array<uint16_t, 4>{sums[0], sums[1], sums[2], sums[3]};
}

}  // namespace wmrelease
