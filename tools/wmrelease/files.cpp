#include "wmrelease/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace wmrelease {

bool gVerbose = true;

namespace {

std::string SystemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

int64_t ReadFd(int fd, int64_t offset, uint8_t* buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = pread(fd, buf + done, n - done, off_t(offset + int64_t(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += size_t(got);
    }
    return int64_t(done);
}

}  // namespace

std::string KindOfNonFile(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

std::optional<InputFile> InputFile::Open(const std::string& path, std::string* error) {
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0) {
        *error = errno == ENOENT ? path + ": no such file" : SystemError("cannot open", path);
        return std::nullopt;
    }
    if (const std::string kind = KindOfNonFile(st.st_mode); !kind.empty()) {
        *error = path + ": " + kind + ", not a file";
        return std::nullopt;
    }
    // O_NONBLOCK: should the path become a FIFO meanwhile, the open must not wait.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = fd < 0 ? SystemError("cannot open", path) : path + ": changed while it was opened";
        if (fd >= 0) close(fd);
        return std::nullopt;
    }
    return InputFile(path, fd, int64_t(st.st_size), st.st_dev, st.st_ino);
}

InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), size_(other.size_), device_(other.device_), inode_(other.inode_) {
    other.fd_ = -1;
}

InputFile::~InputFile() {
    if (fd_ >= 0) close(fd_);
}

Source InputFile::source() const {
    const int fd = fd_;
    return Source{size_, [fd](int64_t offset, uint8_t* buf, size_t n) { return ReadFd(fd, offset, buf, n); }};
}

FileId IdOf(const InputFile& file) { return FileId{file.device(), file.inode(), file.path()}; }

std::string OutputIsAnInput(const std::string& output, const std::vector<FileId>& inputs) {
    struct stat st = {};
    if (stat(output.c_str(), &st) != 0) return "";
    for (const FileId& in : inputs)
        if (in.device == st.st_dev && in.inode == st.st_ino)
            return output + " is " + (output == in.path ? "an input" : "the input " + in.path) +
                   ": writing it would destroy it; name another output";
    return "";
}

std::optional<OutputFile> OutputFile::Create(const std::string& path, unsigned mode, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        *error = fs::exists(parent, ec) ? parent.string() + " is no folder, so " + path + " cannot be written"
                                        : "the folder " + parent.string() + " does not exist: create it first (mkdir -p " +
                                              parent.string() + ")";
        return std::nullopt;
    }
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        *error = SystemError("cannot create a temporary file beside", path);
        return std::nullopt;
    }
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, mode_t(mode) & ~mask) != 0) {
        *error = SystemError("cannot write", temp);
        close(fd);
        unlink(temp.c_str());
        return std::nullopt;
    }
    return OutputFile(path, temp, fd);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)), temp_(std::move(other.temp_)), fd_(other.fd_), size_(other.size_),
      failed_(other.failed_) {
    other.fd_ = -1;
    other.temp_.clear();
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) close(fd_);
    if (!temp_.empty()) unlink(temp_.c_str());
}

Sink OutputFile::sink() {
    return [this](const uint8_t* bytes, size_t n) {
        for (size_t done = 0; !failed_ && done < n;) {
            const ssize_t w = write(fd_, bytes + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) failed_ = true;
            else done += size_t(w), size_ += w;
        }
        return !failed_;
    };
}

Source OutputFile::written() const {
    const int fd = fd_;
    return Source{size_, [fd](int64_t offset, uint8_t* buf, size_t n) { return ReadFd(fd, offset, buf, n); }};
}

bool OutputFile::Commit(std::string* error) {
    const bool ok = !failed_ && fsync(fd_) == 0;
    const int closed = close(fd_);
    fd_ = -1;
    if (!ok || closed != 0) {
        *error = SystemError("cannot write", temp_);
        return false;
    }
    if (rename(temp_.c_str(), path_.c_str()) != 0) {
        *error = SystemError("cannot write", path_);
        return false;
    }
    temp_.clear();
    return true;
}

Progress::Progress(std::string what, int64_t total)
    : what_(std::move(what)), total_(total), terminal_(gVerbose && isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()), last_(start_) {}

Progress::~Progress() {
    if (shown_) std::fprintf(stderr, "\r\033[K");
}

void Progress::Advance(int64_t bytes) {
    done_ += bytes;
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    shown_ = true;
    const int percent = total_ > 0 ? int(done_ * 100 / total_) : 100;
    std::fprintf(stderr, "\r\033[K%s: %d%% (%lld of %lld MB)", what_.c_str(), percent,
                 static_cast<long long>(done_ >> 20), static_cast<long long>(total_ >> 20));
    std::fflush(stderr);
}

}  // namespace wmrelease
