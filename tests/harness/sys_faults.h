// The host's system calls with faults: while a SysFaults lives, every entry
// of the host PC's call table is counted, and a chosen call can fail with an
// errno (once, or from then on) or, for a read or write, move fewer bytes.
// The counts live in memory a forked child shares with its parent, so a
// parent learns what a child's run called. One SysFaults at a time.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace wm::test {

enum class Sys {
    Open, Stat, Lstat, Access, Mkdir, Unlink, Rename, Chmod, Statvfs, Realpath, Readlink,
    Read, Write, Lseek, Ftruncate, Fstat, Fchmod, Futimens, Fsync, SyncRange, Close,
    Opendir, Readdir, Closedir, Getcwd, Chdir, Spawn, Waitpid,
    Count
};
const char* SysName(Sys call);

class SysFaults {
public:
    // Counting, nothing failing, over the table as it is (the real calls, or
    // stand-ins a test put there first).
    SysFaults();
    ~SysFaults();  // the table as it was
    SysFaults(const SysFaults&) = delete;
    SysFaults& operator=(const SysFaults&) = delete;

    // Call n (from 1) of `call` fails with err; with fromThenOn every later one too.
    void Fail(Sys call, int n, int err, bool fromThenOn);
    // Call n of a read or write moves at most `bytes` bytes.
    void Shorten(Sys call, int n, size_t bytes);
    int Calls(Sys call) const;
    void ResetCounts();
    // In a forked child: from now on counts (from 0) and faults are this
    // process's own, so children run side by side.
    void CountInThisProcess();
};

}  // namespace wm::test
