// Files as every command meets them: inputs that are looked at before they
// are opened (a FIFO or a device would hang or never end), outputs written
// beside their name and renamed once whole, the test that an output is not
// one of the inputs, and the progress line for long work on a terminal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wmrelease {

// Bytes read by offset, from memory or from a file: the release layout is
// read from and built from these, so no file is ever loaded whole. read
// returns the bytes read (fewer only at the end), or -1 on an error.
struct Source {
    int64_t size = 0;
    std::function<int64_t(int64_t offset, uint8_t* buf, size_t n)> read;
};

// Where the bytes of a new file go; false once they cannot be written.
using Sink = std::function<bool(const uint8_t* bytes, size_t n)>;

// What a path is when it is no regular file, as a phrase ("a folder", "a
// FIFO (named pipe)", ...); empty for a regular file.
std::string KindOfNonFile(mode_t mode);

// A regular file open for reading. Open looks at the path first and refuses
// anything else, naming what it is, without opening it.
class InputFile {
public:
    static std::optional<InputFile> Open(const std::string& path, std::string* error);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile();

    const std::string& path() const { return path_; }
    int64_t size() const { return size_; }
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }
    Source source() const;

private:
    InputFile(std::string path, int fd, int64_t size, dev_t device, ino_t inode)
        : path_(std::move(path)), fd_(fd), size_(size), device_(device), inode_(inode) {}
    std::string path_;
    int fd_ = -1;
    int64_t size_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// The file an input is, by device and inode, to refuse writing over it.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;  // as the user named it
};
FileId IdOf(const InputFile& file);

// When output (followed through links) is one of the inputs: the line that
// says so; empty when it is none of them or does not exist yet.
std::string OutputIsAnInput(const std::string& output, const std::vector<FileId>& inputs);

// A new file written under a temporary name beside path and renamed over
// path by Commit; removed unless committed. Create refuses a folder that
// does not exist, saying so.
class OutputFile {
public:
    static std::optional<OutputFile> Create(const std::string& path, unsigned mode, std::string* error);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();

    Sink sink();
    // What is written so far, read back by offset.
    Source written() const;
    bool Commit(std::string* error);

private:
    OutputFile(std::string path, std::string temp, int fd) : path_(std::move(path)), temp_(std::move(temp)), fd_(fd) {}
    std::string path_, temp_;
    int fd_ = -1;
    int64_t size_ = 0;
    bool failed_ = false;
};

// Whether commands print more than their errors (--quiet clears it).
extern bool gVerbose;

// A progress line on standard error, for work that takes longer than a
// second, and only on a terminal; the line is cleared when the work ends.
class Progress {
public:
    Progress(std::string what, int64_t total);
    ~Progress();
    void Advance(int64_t bytes);

private:
    std::string what_;
    int64_t total_ = 0, done_ = 0;
    bool terminal_ = false, shown_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace wmrelease
