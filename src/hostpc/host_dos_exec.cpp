// Programs (4Bh) on the host. There is no DOS command interpreter here, so
// when the environment names none, COMSPEC names the PC's own, which carries
// out "/c PROGRAM ARGS >NUL" itself, directly and without a shell: PKZIP is
// the system's Info-ZIP zip, any other program is the product's own in the
// current directory. A COMSPEC of the environment is run with the tail's
// words as its arguments. Every child starts in the host folder of the
// current DOS directory with standard input, output and error on /dev/null
// (the screen is in use), in a process group of its own, and the PC waits
// for it; failures are silent DOS errors, as the installer wants, and only
// zip's exit status is kept, for a line after the end saying why no backup
// was made.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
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

namespace {

constexpr int kMaxWords = 128;  // a tail of 255 characters has no more

struct Words {
    char text[256];
    char* word[kMaxWords];
    int count;
};

// The tail split on blanks and control characters.
void SplitWords(const char* tail, Words& w) {
    size_t n = strlen(tail);
    if (n >= sizeof w.text) n = sizeof w.text - 1;
    memcpy(w.text, tail, n);
    w.text[n] = 0;
    w.count = 0;
    for (char* p = w.text; *p != 0 && w.count < kMaxWords;) {
        if (uint8_t(*p) <= ' ') {
            *p++ = 0;
            continue;
        }
        w.word[w.count++] = p;
        while (uint8_t(*p) > ' ') ++p;
    }
}

char gBackupNote[128];

bool IsSymlink(const char* hostPath) {
    struct stat st;
    return gSys.lstat(hostPath, &st) == 0 && S_ISLNK(st.st_mode);
}

// Runs file with argv (nullptr-terminated) and waits for it; its wait status
// into *status. The process moves into the current DOS directory for the
// start only: nothing else in the PC depends on its working directory.
int16_t Spawn(HostPc& pc, const char* file, char* const argv[], int* status = nullptr) {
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
        pc.PresentNow();
        err = gSys.spawn(&child, file, &actions, &attributes, argv, environ);
        if (gSys.chdir(gDrives.startDir) != 0) {
            // The PC's paths are all absolute; a lost working directory harms nothing.
        }
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return DosFailure(err, Want::kExisting);
    int waited = 0;
    while (gSys.waitpid(child, &waited, 0) < 0 && errno == EINTR) {
    }
    if (status != nullptr) *status = waited;
    return 0;
}

// Runs a file the path resolved to, with the words as its arguments, when
// the host can execute it.
int16_t RunResolved(HostPc& pc, Resolved& r, char** args, int argCount) {
    if (!r.exists || !S_ISREG(r.st.st_mode)) return -kErrFileNotFound;
    // A DOS program is not run, even where the system could hand it on.
    if (KindOf(r) != ProgramKind::kHost) return -kErrAccessDenied;
    char* argv[kMaxWords + 2];
    argv[0] = r.host;
    for (int k = 0; k < argCount; ++k) argv[1 + k] = args[k];
    argv[1 + argCount] = nullptr;
    return Spawn(pc, r.host, argv);
}

// The product's program, found as COMMAND.COM finds it.
int16_t RunProgram(HostPc& pc, const char* program, char** args, int argCount) {
    if (strlen(program) > kDosPathMax) return -kErrPathNotFound;
    Resolved r;
    if (!FindCommandFile(program, r)) return -kErrFileNotFound;
    return RunResolved(pc, r, args, argCount);
}

void SetBackupNote(const char* why, int number = -1) {
    if (number < 0) {
        snprintf(gBackupNote, sizeof gBackupNote, "No configuration backup was made: %s.", why);
    } else {
        snprintf(gBackupNote, sizeof gBackupNote, "No configuration backup was made: %s %d.", why, number);
    }
}

// PKZIP ARCHIVE PATTERNS...: the files the patterns match by the DOS rules
// (in the current directory or the folder a pattern names) go to zip, which
// stores them without paths, as PKZIP does by default. When nothing
// matches, there is nothing to run. When no archive comes of it, the reason
// is kept for a line after the end: the screen has no room for it.
constexpr int kMaxZipFiles = 512;
char gZipNames[64 * 1024];

int16_t RunZip(HostPc& pc, char** args, int argCount) {
    if (argCount < 1) return -kErrInvalidFunction;
    for (int i = 0; i < argCount; ++i) {
        if (args[i][0] == '-' || args[i][0] == '@') return -kErrInvalidFunction;  // options are not carried out
    }
    gBackupNote[0] = 0;
    char zip[kHostPathMax];
    if (!FindOnPath("zip", zip)) {
        SetBackupNote("zip is not on PATH");
        return -kErrFileNotFound;
    }
    Resolved archive;
    if (int16_t e = Resolve(args[0], Want::kNew, archive)) return e;
    // zip would read or write through a link in the archive's place (the
    // installer sets whatever stands there aside first, so only a link put
    // there meanwhile gets here).
    if (IsSymlink(archive.host)) {
        SetBackupNote("the archive's name is a symbolic link");
        return -kErrAccessDenied;
    }
    // A link among the files is left out, never followed: it could point at
    // any file of the system, and the archive is readable by others. -y
    // stores one that appears after the search as the link it is.
    static char quiet[] = "-q", junkPaths[] = "-j", links[] = "-y";
    char* argv[kMaxZipFiles + 6] = {zip, quiet, junkPaths, links, archive.host};
    constexpr int kFirstFile = 5;
    int argc = kFirstFile;
    size_t used = 0;
    for (int i = 1; i < argCount; ++i) {
        // The pattern's folder, as given, before each name found in it.
        char found[kDosPathMax + 14];
        size_t folder = 0;
        for (size_t k = 0; args[i][k] != 0; ++k) {
            if (args[i][k] == '\\' || args[i][k] == '/' || args[i][k] == ':') folder = k + 1;
        }
        if (folder > kDosPathMax) continue;
        memcpy(found, args[i], folder);
        wm::FindData dta;
        for (int16_t e = pc.DosFindFirst(args[i], 0, dta); e == 0; e = pc.DosFindNext(dta)) {
            memcpy(found + folder, dta.name, strlen(dta.name) + 1);
            Resolved r;
            if (Resolve(found, Want::kExisting, r) != 0 || !r.exists || IsSymlink(r.host)) continue;
            const char* path = r.host;
            const size_t len = strlen(path);
            bool known = false;
            for (int k = kFirstFile; k < argc && !known; ++k) known = strcmp(argv[k], path) == 0;
            if (known) continue;
            if (argc == kMaxZipFiles + kFirstFile || used + len + 1 > sizeof gZipNames) return -kErrInsufficientMemory;
            argv[argc++] = static_cast<char*>(memcpy(gZipNames + used, path, len + 1));
            used += len + 1;
        }
    }
    if (argc == kFirstFile) {
        SetBackupNote("no file to back up");
        return 0;
    }
    argv[argc] = nullptr;
    int status = 0;
    const int16_t result = Spawn(pc, zip, argv, &status);
    if (result != 0) {
        SetBackupNote("zip could not be started");
    } else if (WIFSIGNALED(status)) {
        SetBackupNote("zip was ended by signal", WTERMSIG(status));
    } else if (WEXITSTATUS(status) != 0) {
        SetBackupNote("zip ended with exit status", WEXITSTATUS(status));
    }
    return result;
}

// "/c PROGRAM ARGS >NUL". Standard output goes to /dev/null for every child,
// so ">NUL" asks for nothing more; other redirections and pipes are not
// carried out.
int16_t CarryOut(HostPc& pc, Words& w) {
    if (w.count == 0 || !FoldEqual(w.word[0], "/C")) return -kErrInvalidFunction;
    int n = w.count;
    if (n > 1 && FoldEqual(w.word[n - 1], ">NUL")) --n;
    for (int i = 1; i < n; ++i) {
        if (strpbrk(w.word[i], "<>|") != nullptr) return -kErrInvalidFunction;
    }
    if (n < 2) return 0;
    const char* program = w.word[1];
    if (FoldEqual(program, "PKZIP") || FoldEqual(program, "PKZIP.EXE")) return RunZip(pc, w.word + 2, n - 2);
    return RunProgram(pc, program, w.word + 2, n - 2);
}

}  // namespace

bool FindCommandFile(const char* program, Resolved& r) {
    static const char* const kExtensions[] = {".COM", ".EXE"};
    const char* name = program;
    for (const char* p = program; *p != 0; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    }
    const size_t n = strlen(program);
    if (n > kDosPathMax) return false;
    const bool hasExtension = strchr(name, '.') != nullptr;
    for (int i = 0; i < (hasExtension ? 1 : 2); ++i) {
        char dosPath[kDosPathMax + 5];
        memcpy(dosPath, program, n + 1);
        if (!hasExtension) memcpy(dosPath + n, kExtensions[i], 5);
        if (Resolve(dosPath, Want::kExisting, r) == 0 && r.exists && S_ISREG(r.st.st_mode)) return true;
    }
    return false;
}

ProgramKind KindOf(const Resolved& r) {
    if (!r.exists || !S_ISREG(r.st.st_mode)) return ProgramKind::kNone;
    int fd = Uninterrupted([&] { return gSys.open(r.host, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); });
    if (fd < 0) return ProgramKind::kNone;
    char head[4] = {};
    ssize_t n = gSys.read(fd, head, sizeof head);
    gSys.close(fd);
    if (n >= 2 && (memcmp(head, "MZ", 2) == 0 || memcmp(head, "ZM", 2) == 0)) return ProgramKind::kDos;
    const bool image = (n >= 2 && head[0] == '#' && head[1] == '!') || (n == 4 && memcmp(head, "\x7f" "ELF", 4) == 0);
    return image && gSys.access(r.host, X_OK) == 0 ? ProgramKind::kHost : ProgramKind::kNone;
}

const char* BackupNote() { return gBackupNote; }
void ForgetBackupNote() { gBackupNote[0] = 0; }

int16_t HostPc::DosExec(const char* program, const char* tail) {
    Words w;
    SplitWords(tail, w);
    if (FoldEqual(program, kBuiltinShell)) return CarryOut(*this, w);
    Resolved r;
    if (int16_t e = Resolve(program, Want::kExisting, r)) return e;
    return RunResolved(*this, r, w.word, w.count);
}

}  // namespace wm::host
