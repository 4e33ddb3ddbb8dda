// The host's DOS side when its system calls fail or fall short: each call
// replaced in the host PC's table. A full disk is a short count as on DOS,
// an interrupted call is made again, and 36h asks the file system the
// drive's folder is on.
#include <errno.h>
#include <string.h>
#include <sys/statvfs.h>

#include "harness/sys_faults.h"
#include "hostpc/host_sys.h"
#include "hostpc_dos/fixture.h"

namespace wm::test {
namespace {

using wm::host::gSys;

class HostSysCallsTest : public HostDosTest {
protected:
    SysFaults faults;
};

// Each folder below dir_ named here is a file system of its own, of this many free blocks of 4 KB.
struct FakeFs {
    std::string folder;
    uint64_t freeBlocks;
};
std::vector<FakeFs> gFileSystems;

int FakeStatvfs(const char* path, struct statvfs* v) {
    const FakeFs* best = nullptr;
    for (const FakeFs& fs : gFileSystems) {
        const size_t n = fs.folder.size();
        const bool holds = strncmp(path, fs.folder.c_str(), n) == 0 && (path[n] == 0 || path[n] == '/');
        if (holds && (best == nullptr || n > best->folder.size())) best = &fs;
    }
    if (best == nullptr) {
        errno = ENOENT;
        return -1;
    }
    *v = {};
    v->f_bsize = v->f_frsize = 4096;
    v->f_blocks = 1000000;
    v->f_bavail = v->f_bfree = best->freeBlocks;
    return 0;
}

// Not the process's working directory, nor the drive's root: the file system
// that holds the drive's current directory, where the files will go.
TEST_F(HostSysCallsTest, FreeSpaceIsAskedOfTheDrivesCurrentDirectory) {
    MakeDir("START");
    MakeDir("DRIVE/MOUNT");
    Env("WM_DRIVE_D", Host("DRIVE"));
    Start({}, Host("START"));
    gFileSystems = {{"/", 100}, {dir_, 200}, {Host("DRIVE"), 300}, {Host("DRIVE/MOUNT"), 400}};
    gSys.statvfs = FakeStatvfs;
    struct Case {
        const char* dir;  // D:'s current directory
        uint8_t drive;    // as 36h numbers it
        uint16_t freeClusters;
    };
    const Case cases[] = {
        {"D:\\", 4, 300},
        {"D:\\MOUNT", 4, 400},
        {"D:\\MOUNT", 3, 200},  // C: stands in the working directory
    };
    ASSERT_EQ(pc_.DosSelectDrive(3), 26);
    for (const Case& c : cases) {
        ASSERT_EQ(pc_.DosChangeDir(c.dir), 0) << c.dir;
        wm::DiskFree got;
        ASSERT_TRUE(pc_.DosFreeSpace(c.drive, got)) << c.dir;
        EXPECT_EQ(uint64_t(got.freeClusters) * got.sectorsPerCluster * got.bytesPerSector,
                  uint64_t(c.freeClusters) * 4096)
            << c.dir << " on drive " << int(c.drive);
    }
    gFileSystems.clear();
}

// What a write or a read of 100 bytes reports when the host's call fails at
// its nth attempt, or moves fewer bytes.
TEST_F(HostSysCallsTest, FailedAndShortTransfersReadAsDosReportsThem) {
    struct Case {
        const char* what;
        Sys call;
        int n;        // the failing attempt (the first moves 7 bytes when it is the second)
        int err;      // 0: the first cut short to 7 bytes instead
        bool fromThenOn;
        int32_t result;  // bytes, or -DOS error
    };
    const Case cases[] = {
        {"disk full at once", Sys::Write, 1, ENOSPC, true, 0},
        {"disk full after 7 bytes", Sys::Write, 2, ENOSPC, true, 7},
        {"file too large", Sys::Write, 1, EFBIG, true, 0},
        {"quota", Sys::Write, 1, EDQUOT, true, 0},
        {"write interrupted", Sys::Write, 1, EINTR, false, 100},
        {"write cut short", Sys::Write, 1, 0, false, 100},
        {"write I/O error", Sys::Write, 1, EIO, true, -31},
        {"write I/O error after 7 bytes", Sys::Write, 2, EIO, true, 7},
        {"read interrupted", Sys::Read, 1, EINTR, false, 100},
        {"read cut short", Sys::Read, 1, 0, false, 100},
        {"read I/O error", Sys::Read, 1, EIO, true, -31},
        {"read I/O error after 7 bytes", Sys::Read, 2, EIO, true, 7},
    };
    const std::string hundred(100, 'x');
    Put("IN.TXT", hundred);
    Start();
    for (const Case& c : cases) {
        const int16_t h = c.call == Sys::Write ? pc_.DosCreate("OUT.TXT", 0) : pc_.DosOpen("IN.TXT", kOpenRead);
        ASSERT_GT(h, 0) << c.what;
        faults.ResetCounts();
        if (c.err != 0) faults.Fail(c.call, c.n, c.err, c.fromThenOn);
        if (c.err == 0 || c.n == 2) faults.Shorten(c.call, 1, 7);
        char buf[100];
        const int32_t got = c.call == Sys::Write ? pc_.DosWrite(h, 100, hundred.data()) : pc_.DosRead(h, 100, buf);
        faults.Fail(c.call, 0, 0, false);
        faults.Shorten(c.call, 0, 0);
        EXPECT_EQ(got, c.result) << c.what;
        if (c.call == Sys::Write) {
            EXPECT_EQ(Bytes("OUT.TXT")->size(), size_t(std::max(got, 0))) << c.what << ": what is on the disk";
        } else if (got > 0) {
            EXPECT_EQ(std::string(buf, size_t(got)), hundred.substr(0, size_t(got))) << c.what;
        }
        EXPECT_EQ(pc_.DosClose(h), 0) << c.what;
    }
}

// Calls a signal may interrupt are made again: the DOS side never sees EINTR.
TEST_F(HostSysCallsTest, InterruptedCallsAreMadeAgain) {
    Put("IN.TXT", "in");
    Start();
    struct Case {
        const char* what;
        Sys call;
        std::function<int32_t()> run;
        int32_t result;
    };
    int16_t h = 0;  // the created file's
    const Case cases[] = {
        {"open to read", Sys::Open,
         [&] {
             const int16_t read = pc_.DosOpen("IN.TXT", kOpenRead);
             pc_.DosClose(read);
             return read;
         },
         5},
        {"create", Sys::Open, [&] { return h = pc_.DosCreate("NEW.TXT", 0); }, 5},
        {"truncate", Sys::Ftruncate, [&] { return pc_.DosWrite(h, 0, ""); }, 0},
        {"commit", Sys::Fsync, [&] { return pc_.DosCommit(h); }, 0},
    };
    for (const Case& c : cases) {
        faults.ResetCounts();
        faults.Fail(c.call, 1, EINTR, false);
        EXPECT_EQ(c.run(), c.result) << c.what;
        EXPECT_EQ(faults.Calls(c.call), 2) << c.what << ": tried again";
    }
}

// A name the host cannot look at (an I/O error, a folder it may not search)
// is not taken for a new one: creating over it would truncate what is there.
TEST_F(HostSysCallsTest, ANameTheHostCannotLookAtIsNotNew) {
    Put("Keep.txt", "the user's");
    Start();
    struct Case {
        const char* what;
        Sys call;
        int err;
        int16_t result;
    };
    const Case cases[] = {
        {"the name's stat fails", Sys::Stat, EIO, -31},
        {"the name's stat is refused", Sys::Stat, EACCES, -5},
        {"the folder cannot be read for its spelling", Sys::Readdir, EIO, -31},
    };
    for (const Case& c : cases) {
        faults.ResetCounts();
        faults.Fail(c.call, 1, c.err, true);
        EXPECT_EQ(pc_.DosCreate("KEEP.TXT", 0), c.result) << c.what;
        faults.Fail(c.call, 0, 0, false);
        EXPECT_EQ(List(), std::vector<std::string>{"Keep.txt"}) << c.what;
        EXPECT_EQ(Bytes("Keep.txt"), "the user's") << c.what;
    }
}

std::string gRunning;  // what /proc/self/exe names, "" for nothing

ssize_t FakeReadlink(const char* path, char* out, size_t size) {
    if (strcmp(path, "/proc/self/exe") != 0 || gRunning.empty()) {
        errno = ENOENT;
        return -1;
    }
    const size_t n = std::min(size, gRunning.size());
    memcpy(out, gRunning.data(), n);
    return ssize_t(n);
}

// A working directory that cannot be found (removed, or a folder above it
// unreadable) is never taken for the host's root, where the installer would
// then write its settings: the running file's folder stands in for it, and
// without one relative paths lead nowhere.
TEST_F(HostSysCallsTest, AWorkingDirectoryThatCannotBeFoundIsNeverTheRoot) {
    Put("DISK/IN.TXT", "beside the release");
    Put("IN.TXT", "in the working directory");
    struct Case {
        const char* what;
        std::string running;
        std::string currentDir;  // 47h's answer, or the error
        std::string relative;    // IN.TXT read through the DOS side
    };
    const Case cases[] = {
        {"the running file's folder", Host("DISK/SETUP.EXE"), Dos("DISK").substr(3), "beside the release"},
        {"no running file", "", "error 15", "error 3"},
    };
    for (const Case& c : cases) {
        gRunning = c.running;
        gSys.readlink = FakeReadlink;
        faults.ResetCounts();
        faults.Fail(Sys::Getcwd, 1, EACCES, false);
        Start({}, dir_);
        EXPECT_EQ(CurrentDir(), c.currentDir) << c.what;
        EXPECT_EQ(ReadThroughDos("IN.TXT"), c.relative) << c.what;
        EXPECT_EQ(ReadThroughDos(Dos("IN.TXT")), "in the working directory") << c.what << ": a whole path still leads there";
    }
    gRunning.clear();
}

}  // namespace
}  // namespace wm::test
