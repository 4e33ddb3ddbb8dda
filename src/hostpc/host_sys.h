// The host's system calls, one entry each: every call the DOS side makes to
// the host's file system and processes goes through gSys, so a test can
// replace any of them (fail it, shorten it, stand in for a child) and reach
// the error paths no real disk gives on demand. The entries are the C
// library's calls by default. Each keeps the POSIX contract named beside it:
// the same arguments, the same result, errno set on failure, and nothing
// else changed when it fails. A replacement must keep it too.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

namespace wm::host {

struct SysCalls {
    // Files by name.
    int (*open)(const char* path, int flags, mode_t mode);  // open(2): a descriptor, or -1
    int (*stat)(const char* path, struct stat* st);         // stat(2): 0 or -1
    int (*lstat)(const char* path, struct stat* st);        // lstat(2): 0 or -1, a link as itself
    int (*access)(const char* path, int how);               // access(2): 0 or -1
    int (*mkdir)(const char* path, mode_t mode);            // mkdir(2): 0 or -1
    int (*unlink)(const char* path);                        // unlink(2): 0 or -1
    int (*rename)(const char* from, const char* to);        // rename(2): 0 or -1
    int (*chmod)(const char* path, mode_t mode);            // chmod(2): 0 or -1
    int (*statvfs)(const char* path, struct statvfs* out);  // statvfs(3): 0 or -1
    char* (*realpath)(const char* path, char* out);         // realpath(3): out (PATH_MAX bytes), or nullptr
    ssize_t (*readlink)(const char* path, char* out, size_t size);  // readlink(2): bytes put, no NUL, or -1
    // Files by descriptor.
    ssize_t (*read)(int fd, void* buf, size_t count);         // read(2): 1..count, 0 at the end, or -1
    ssize_t (*write)(int fd, const void* buf, size_t count);  // write(2): 1..count (fewer on a full disk), or -1
    off_t (*lseek)(int fd, off_t offset, int whence);         // lseek(2): the new position, or -1
    int (*ftruncate)(int fd, off_t length);                   // ftruncate(2): 0 or -1
    int (*fstat)(int fd, struct stat* st);                    // fstat(2): 0 or -1
    int (*fchmod)(int fd, mode_t mode);                       // fchmod(2): 0 or -1
    int (*futimens)(int fd, const struct timespec times[2]);  // futimens(2): 0 or -1
    int (*fsync)(int fd);                                     // fsync(2): 0 or -1
    // sync_file_range(2) with SYNC_FILE_RANGE_WRITE where the system has it
    // (else nothing, 0): starts writing a stretch out; a hint, 0 or -1.
    int (*syncRange)(int fd, off_t from, off_t count);
    int (*close)(int fd);  // close(2): 0 or -1; the descriptor is gone either way (never retried)
    // Folders.
    DIR* (*opendir)(const char* path);    // opendir(3): a stream, or nullptr
    dirent* (*readdir)(DIR* dir);         // readdir(3): the next entry, nullptr at the end or on error
    int (*closedir)(DIR* dir);            // closedir(3): 0 or -1
    char* (*getcwd)(char* out, size_t size);  // getcwd(3): out, or nullptr
    int (*chdir)(const char* path);       // chdir(2): 0 or -1
    // Processes.
    int (*spawn)(pid_t* child, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]);  // posix_spawn(3): 0 or an errno
    pid_t (*waitpid)(pid_t child, int* status, int options);  // waitpid(2): the child, or -1
    void (*exit)(int code);  // _exit(2): does not return (if a replacement does, the process ends anyway)
};

extern SysCalls gSys;
// The C library's calls, to put gSys back.
extern const SysCalls kRealSysCalls;

// A call repeated while a signal interrupts it (-1 with EINTR): a slow
// disk or a network file system may be interrupted by the terminal's
// signals, and DOS knows no such failure.
template <class Call>
auto Uninterrupted(Call call) -> decltype(call()) {
    for (;;) {
        const auto result = call();
        if (!(result == -1 && errno == EINTR)) return result;
    }
}

}  // namespace wm::host
