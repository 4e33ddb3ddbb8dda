// Programs (4Bh) on the host. Every child starts in the host folder of the
// current DOS directory with standard input, output and error on /dev/null
// (the screen is in use), in a process group of its own, and the PC waits
// for it; failures are silent DOS errors, as the installer wants. A host
// program is run with the tail's words as its arguments; a DOS program
// never is. There is no DOS command interpreter here: the one COMSPEC names
// when the environment names none is whatever the shell above installed.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hostpc/host_dos_convert.h"
#include "hostpc/host_dos_exec.h"
#include "hostpc/host_dos_names.h"
#include "hostpc/host_dos_paths.h"
#include "hostpc/host_pc.h"
#include "hostpc/host_sys.h"

namespace wm::host {

void SplitTail(const char* tail, TailWords& w) {
    size_t n = strlen(tail);
    if (n >= sizeof w.text) n = sizeof w.text - 1;
    memcpy(w.text, tail, n);
    w.text[n] = 0;
    w.count = 0;
    for (char* p = w.text; *p != 0 && w.count < kMaxTailWords;) {
        if (uint8_t(*p) <= ' ') {
            *p++ = 0;
            continue;
        }
        w.word[w.count++] = p;
        while (uint8_t(*p) > ' ') ++p;
    }
}

ProgramKind KindOf(const char* hostPath) {
    struct stat st;
    if (gSys.stat(hostPath, &st) != 0 || !S_ISREG(st.st_mode)) return ProgramKind::kNone;
    int fd = Uninterrupted([&] { return gSys.open(hostPath, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); });
    if (fd < 0) return ProgramKind::kNone;
    char head[4] = {};
    ssize_t n = gSys.read(fd, head, sizeof head);
    gSys.close(fd);
    if (n >= 2 && (memcmp(head, "MZ", 2) == 0 || memcmp(head, "ZM", 2) == 0)) return ProgramKind::kDos;
    const bool image = (n >= 2 && head[0] == '#' && head[1] == '!') || (n == 4 && memcmp(head, "\x7f" "ELF", 4) == 0);
    return image && gSys.access(hostPath, X_OK) == 0 ? ProgramKind::kHost : ProgramKind::kNone;
}

int16_t HostPc::HostPath(const char* dosPath, char* out, size_t size) {
    static wm::DiskPlace place;
    if (int16_t e = LocatePath(dosPath, true, place)) return e;
    const char* host = HostPathOf(place);
    const size_t n = strlen(host);
    if (n >= size) return -kErrPathNotFound;
    memcpy(out, host, n + 1);
    return 0;
}

// The process moves into the current DOS directory for the start only:
// nothing else in the PC depends on its working directory.
int16_t HostPc::RunHostProgram(const char* file, char* const argv[], int& status) {
    char folder[kHostPathMax];
    if (!DriveCwdHost(CurrentDrive(), folder)) return -kErrPathNotFound;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A process group of its own: Ctrl+C, which the installer holds while it
    // works, must not cut the export or the backup short.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    int err = ENOENT;
    pid_t child = -1;
    if (gSys.chdir(folder) == 0) {
        PresentNow();
        err = gSys.spawn(&child, file, &actions, &attributes, argv, environ);
        if (gSys.chdir(gDrives.startDir) != 0) {
            // The PC's paths are all absolute; a lost working directory harms nothing.
        }
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return DosFailure(err, Want::kExisting);
    status = 0;
    while (gSys.waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

int16_t HostPc::DosExec(const char* program, const char* tail) {
    if (FoldEqual(program, kBuiltinShell)) return interpreter_ != nullptr ? interpreter_(*this, tail) : -kErrFileNotFound;
    static wm::DiskPlace place;
    if (int16_t e = LocatePath(program, false, place)) return e;
    if (!place.exists || place.entry.odd || (place.entry.attr & kAttrDirectory) != 0) return -kErrFileNotFound;
    // A DOS program is not run, even where the system could hand it on.
    if (KindOf(place.at) != ProgramKind::kHost) return -kErrAccessDenied;
    TailWords w;
    SplitTail(tail, w);
    char* argv[kMaxTailWords + 2];
    argv[0] = place.at;
    for (int k = 0; k < w.count; ++k) argv[1 + k] = w.word[k];
    argv[1 + w.count] = nullptr;
    int status = 0;
    return RunHostProgram(place.at, argv, status);
}

}  // namespace wm::host
