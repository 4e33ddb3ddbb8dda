// The installer's integrity test run on a host file. The file is presented
// to the core as the release archive C:\WM3000A3.ZIP on a machine that has
// nothing else, and the core's own code searches, reads and sums it, so the
// tool and the installer can never disagree about a record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "integrity/release_check.h"
#include "pc/pc.h"
#include "wmrelease/files.h"

namespace wmrelease {

// A wm::Pc with one read-only file. Enough of DOS for the test: find-first,
// open for reading, seek from the start, read and close; every other service
// keeps the interface's default (nothing there).
class ArchivePc final : public wm::Pc {
public:
    // progress, when given, counts the bytes read.
    explicit ArchivePc(std::string hostPath, Progress* progress = nullptr);
    ~ArchivePc();
    ArchivePc(const ArchivePc&) = delete;
    ArchivePc& operator=(const ArchivePc&) = delete;

    // The drive and directory the archive is found in, and its full DOS path.
    static std::string DosDir();
    static std::string DosPath();

    int16_t DosFindFirst(const char* pattern, uint8_t attr, wm::FindData& dta) override;
    int16_t DosOpen(const char* path, uint8_t mode) override;
    int16_t DosClose(int16_t handle) override;
    int32_t DosSeek(int16_t handle, int32_t offset, uint8_t method) override;
    int32_t DosRead(int16_t handle, uint16_t count, void* buf) override;

private:
    static constexpr int16_t kHandle = 5;  // the first file handle DOS gives
    std::string hostPath_;
    int fd_ = -1;
    uint32_t pointer_ = 0;  // DOS's unsigned file pointer
    Progress* progress_ = nullptr;
};

// The file's size as a DOS search would report it, or nullopt and *error
// when the installer could not use the file at all: missing, no regular
// file, unreadable, or too large for a DOS size.
std::optional<int32_t> UsableSize(const std::string& hostPath, std::string* error);

struct InstallerCheck {
    int32_t size = 0;  // as the search reported it
    wm::ReleaseCheckRun run{};
};

// The search the release-archive screen makes, then the test with the name
// and size it found. nullopt and *error when the file is not UsableSize.
// Core code runs
// on an ArchivePc that is gone when this returns: set your own machine
// before running core code again. SourceDir is left as it was.
std::optional<InstallerCheck> RunInstallerCheck(const std::string& hostPath, std::string* error);

// The four sums over the file's first summedLength bytes, by the core's own
// code; nullopt and *error when the file cannot be read that far.
std::optional<std::array<uint16_t, 4>> SumWithInstallerCode(const std::string& hostPath,
                                                            int32_t summedLength, std::string* error);

}  // namespace wmrelease
