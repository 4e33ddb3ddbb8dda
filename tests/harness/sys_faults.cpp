#include "harness/sys_faults.h"

#include <errno.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

#include "hostpc/host_sys.h"

namespace wm::test {
namespace {

using wm::host::gSys;
using wm::host::kRealSysCalls;

// The table a SysFaults was made over: the real calls, or a test's stand-ins.
wm::host::SysCalls gBelow = kRealSysCalls;

constexpr int kCalls = int(Sys::Count);

struct State {
    int calls[kCalls];
    Sys failing;
    int failAt;  // 0: nothing fails
    int err;
    bool fromThenOn;
    Sys shortened;
    int shortAt;  // 0: nothing is cut short
    size_t shortBytes;
};

// Shared with forked children, so the counts of a child's run reach the
// parent, until a child keeps its own.
State* gState = nullptr;
State gOwnState;

State& Shared() {
    if (gState == nullptr) {
        void* at = mmap(nullptr, sizeof(State), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED) std::abort();
        gState = static_cast<State*>(at);
    }
    return *gState;
}

// Counts the call; the errno it is to fail with, or 0.
int Hit(Sys call) {
    State& s = Shared();
    const int n = ++s.calls[int(call)];
    if (s.failAt == 0 || s.failing != call) return 0;
    return (n == s.failAt || (s.fromThenOn && n > s.failAt)) ? s.err : 0;
}

// The count a read or write may move (after Hit counted it).
size_t Allowed(Sys call, size_t count) {
    const State& s = Shared();
    if (s.shortAt == 0 || s.shortened != call || s.calls[int(call)] != s.shortAt) return count;
    return std::min(count, s.shortBytes);
}

template <class T>
T Failed(int err, T failure) {
    errno = err;
    return failure;
}

const wm::host::SysCalls kCounted = {
    [](const char* p, int f, mode_t m) { int e = Hit(Sys::Open); return e ? Failed(e, -1) : gBelow.open(p, f, m); },
    [](const char* p, struct stat* st) { int e = Hit(Sys::Stat); return e ? Failed(e, -1) : gBelow.stat(p, st); },
    [](const char* p, struct stat* st) { int e = Hit(Sys::Lstat); return e ? Failed(e, -1) : gBelow.lstat(p, st); },
    [](const char* p, int how) { int e = Hit(Sys::Access); return e ? Failed(e, -1) : gBelow.access(p, how); },
    [](const char* p, mode_t m) { int e = Hit(Sys::Mkdir); return e ? Failed(e, -1) : gBelow.mkdir(p, m); },
    [](const char* p) { int e = Hit(Sys::Unlink); return e ? Failed(e, -1) : gBelow.unlink(p); },
    [](const char* a, const char* b) { int e = Hit(Sys::Rename); return e ? Failed(e, -1) : gBelow.rename(a, b); },
    [](const char* p, mode_t m) { int e = Hit(Sys::Chmod); return e ? Failed(e, -1) : gBelow.chmod(p, m); },
    [](const char* p, struct statvfs* v) { int e = Hit(Sys::Statvfs); return e ? Failed(e, -1) : gBelow.statvfs(p, v); },
    [](const char* p, char* out) { int e = Hit(Sys::Realpath); return e ? Failed(e, static_cast<char*>(nullptr)) : gBelow.realpath(p, out); },
    [](const char* p, char* out, size_t n) { int e = Hit(Sys::Readlink); return e ? Failed(e, ssize_t(-1)) : gBelow.readlink(p, out, n); },
    [](int fd, void* b, size_t n) { int e = Hit(Sys::Read); return e ? Failed(e, ssize_t(-1)) : gBelow.read(fd, b, Allowed(Sys::Read, n)); },
    [](int fd, const void* b, size_t n) { int e = Hit(Sys::Write); return e ? Failed(e, ssize_t(-1)) : gBelow.write(fd, b, Allowed(Sys::Write, n)); },
    [](int fd, off_t o, int w) { int e = Hit(Sys::Lseek); return e ? Failed(e, off_t(-1)) : gBelow.lseek(fd, o, w); },
    [](int fd, off_t n) { int e = Hit(Sys::Ftruncate); return e ? Failed(e, -1) : gBelow.ftruncate(fd, n); },
    [](int fd, struct stat* st) { int e = Hit(Sys::Fstat); return e ? Failed(e, -1) : gBelow.fstat(fd, st); },
    [](int fd, mode_t m) { int e = Hit(Sys::Fchmod); return e ? Failed(e, -1) : gBelow.fchmod(fd, m); },
    [](int fd, const struct timespec t[2]) { int e = Hit(Sys::Futimens); return e ? Failed(e, -1) : gBelow.futimens(fd, t); },
    [](int fd) { int e = Hit(Sys::Fsync); return e ? Failed(e, -1) : gBelow.fsync(fd); },
    [](int fd, off_t a, off_t n) { int e = Hit(Sys::SyncRange); return e ? Failed(e, -1) : gBelow.syncRange(fd, a, n); },
    // A failed close has closed the descriptor all the same, as on Linux.
    [](int fd) { int e = Hit(Sys::Close); int r = gBelow.close(fd); return e ? Failed(e, -1) : r; },
    [](const char* p) { int e = Hit(Sys::Opendir); return e ? Failed(e, static_cast<DIR*>(nullptr)) : gBelow.opendir(p); },
    [](DIR* d) { int e = Hit(Sys::Readdir); return e ? Failed(e, static_cast<dirent*>(nullptr)) : gBelow.readdir(d); },
    [](DIR* d) { int e = Hit(Sys::Closedir); int r = gBelow.closedir(d); return e ? Failed(e, -1) : r; },
    [](char* out, size_t n) { int e = Hit(Sys::Getcwd); return e ? Failed(e, static_cast<char*>(nullptr)) : gBelow.getcwd(out, n); },
    [](const char* p) { int e = Hit(Sys::Chdir); return e ? Failed(e, -1) : gBelow.chdir(p); },
    [](pid_t* c, const char* f, const posix_spawn_file_actions_t* a, const posix_spawnattr_t* at, char* const v[],
       char* const env[]) { int e = Hit(Sys::Spawn); return e ? e : gBelow.spawn(c, f, a, at, v, env); },
    [](pid_t c, int* st, int o) { int e = Hit(Sys::Waitpid); return e ? Failed(e, pid_t(-1)) : gBelow.waitpid(c, st, o); },
    [](int code) { gBelow.exit(code); },
};

}  // namespace

const char* SysName(Sys call) {
    static const char* const kNames[kCalls] = {
        "open", "stat", "lstat", "access", "mkdir", "unlink", "rename", "chmod", "statvfs", "realpath",
        "readlink", "read", "write", "lseek", "ftruncate", "fstat", "fchmod", "futimens", "fsync",
        "sync_file_range", "close", "opendir", "readdir", "closedir", "getcwd", "chdir", "posix_spawn", "waitpid",
    };
    return kNames[int(call)];
}

SysFaults::SysFaults() {
    Shared() = State{};
    gBelow = gSys;
    gSys = kCounted;
}

SysFaults::~SysFaults() {
    gSys = gBelow;
    gBelow = kRealSysCalls;
    Shared() = State{};
}

void SysFaults::CountInThisProcess() {
    gOwnState = Shared();
    gState = &gOwnState;
    ResetCounts();
}

void SysFaults::Fail(Sys call, int n, int err, bool fromThenOn) {
    State& s = Shared();
    s.failing = call;
    s.failAt = n;
    s.err = err;
    s.fromThenOn = fromThenOn;
}

void SysFaults::Shorten(Sys call, int n, size_t bytes) {
    State& s = Shared();
    s.shortened = call;
    s.shortAt = n;
    s.shortBytes = bytes;
}

int SysFaults::Calls(Sys call) const { return Shared().calls[int(call)]; }

void SysFaults::ResetCounts() {
    for (int& n : Shared().calls) n = 0;
}

}  // namespace wm::test
