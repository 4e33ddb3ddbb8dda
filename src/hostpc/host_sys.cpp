#include "hostpc/host_sys.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wm::host {

// open is variadic, and the table's entries must have one type each.
extern constexpr SysCalls kRealSysCalls = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    ::stat,
    ::lstat,
    ::access,
    ::mkdir,
    ::unlink,
    ::rename,
    ::chmod,
    ::statvfs,
    ::realpath,
    ::readlink,
    ::read,
    ::write,
    ::lseek,
    ::ftruncate,
    ::fstat,
    ::fchmod,
    ::futimens,
    ::fsync,
    [](int fd, off_t from, off_t count) {
#ifdef SYNC_FILE_RANGE_WRITE
        return ::sync_file_range(fd, from, count, SYNC_FILE_RANGE_WRITE);
#else
        (void)fd, (void)from, (void)count;
        return 0;
#endif
    },
    ::close,
    ::opendir,
    ::readdir,
    ::closedir,
    ::getcwd,
    ::chdir,
    ::posix_spawn,
    ::waitpid,
    ::_exit,
};

SysCalls gSys = kRealSysCalls;

}  // namespace wm::host
