// "/c PROGRAM ARGS >NUL" on the host, directly and without a shell. The
// commands reach the machine only as DOS would let COMMAND.COM reach it
// (attributes, searches, 4Bh), and for what DOS has no call for, a host
// path and a host program run (zip). Only zip's exit status is kept, for a
// line after the end saying why no backup was made.
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

#include "hostshell/host_commands.h"

#include "hostpc/host_dos_exec.h"
#include "hostpc/host_dos_names.h"

namespace wm::host {

namespace {

char gBackupNote[128];

void SetBackupNote(const char* why, int number = -1) {
    if (number < 0) {
        snprintf(gBackupNote, sizeof gBackupNote, "No configuration backup was made: %s.", why);
    } else {
        snprintf(gBackupNote, sizeof gBackupNote, "No configuration backup was made: %s %d.", why, number);
    }
}

// The folder part of a DOS path ("" or up to its last "\", "/" or ":").
size_t FolderLength(const char* dosPath) {
    size_t at = 0;
    for (size_t i = 0; dosPath[i] != 0; ++i) {
        if (wm::IsDosSeparator(dosPath[i]) || dosPath[i] == ':') at = i + 1;
    }
    return at;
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
    char archive[kHostPathMax];
    if (int16_t e = pc.HostPath(args[0], archive, sizeof archive)) return e;
    // zip would read or write through a link in the archive's place (the
    // installer sets whatever stands there aside first, so only a link put
    // there meanwhile gets here).
    if (IsSymbolicLink(archive)) {
        SetBackupNote("the archive's name is a symbolic link");
        return -kErrAccessDenied;
    }
    // A link among the files is left out, never followed: it could point at
    // any file of the system, and the archive is readable by others. -y
    // stores one that appears after the search as the link it is.
    static char quiet[] = "-q", junkPaths[] = "-j", links[] = "-y";
    char* argv[kMaxZipFiles + 6] = {zip, quiet, junkPaths, links, archive};
    constexpr int kFirstFile = 5;
    int argc = kFirstFile;
    size_t used = 0;
    for (int i = 1; i < argCount; ++i) {
        // Each name found, in the pattern's folder as given.
        const char* pattern = args[i];
        const size_t folder = FolderLength(pattern);
        char dosPath[kDosPathMax + sizeof wm::FindData::name];
        if (folder > kDosPathMax) continue;
        memcpy(dosPath, pattern, folder);
        wm::FindData found;
        for (int16_t e = pc.DosFindFirst(pattern, 0, found); e == 0; e = pc.DosFindNext(found)) {
            memcpy(dosPath + folder, found.name, strlen(found.name) + 1);
            char path[kHostPathMax];
            if (pc.HostPath(dosPath, path, sizeof path) != 0 || IsSymbolicLink(path)) continue;
            bool known = false;
            for (int k = kFirstFile; k < argc && !known; ++k) known = strcmp(argv[k], path) == 0;
            if (known) continue;
            const size_t len = strlen(path);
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
    const int16_t result = pc.RunHostProgram(zip, argv, status);
    if (result != 0) {
        SetBackupNote("zip could not be started");
    } else if (WIFSIGNALED(status)) {
        SetBackupNote("zip was ended by signal", WTERMSIG(status));
    } else if (WEXITSTATUS(status) != 0) {
        SetBackupNote("zip ended with exit status", WEXITSTATUS(status));
    }
    return result;
}

// The product's program, found as COMMAND.COM finds it, run by 4Bh with
// the rest of the words as its tail.
int16_t RunProgram(HostPc& pc, const char* program, char** args, int argCount) {
    if (strlen(program) > kDosPathMax) return -kErrPathNotFound;
    char file[kDosPathMax + 5];
    if (!FindCommandFile(pc, program, file)) return -kErrFileNotFound;
    char tail[256];  // no longer than the tail the words came from
    size_t n = 0;
    for (int i = 0; i < argCount; ++i) {
        n += size_t(snprintf(tail + n, sizeof tail - n, i == 0 ? "%s" : " %s", args[i]));
    }
    tail[n] = 0;
    return pc.DosExec(file, tail);
}

// Standard output goes to /dev/null for every child, so ">NUL" asks for
// nothing more; other redirections and pipes are not carried out.
int16_t CarryOut(HostPc& pc, const char* commandLine) {
    TailWords w;
    SplitTail(commandLine, w);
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

void InstallCommands(HostPc& pc) {
    gBackupNote[0] = 0;
    pc.SetInterpreter(CarryOut);
}

bool FindCommandFile(wm::Pc& pc, const char* program, char (&found)[kDosPathMax + 5]) {
    static const char* const kExtensions[] = {".COM", ".EXE"};
    const size_t n = strlen(program);
    if (n > kDosPathMax) return false;
    const bool hasExtension = strchr(program + FolderLength(program), '.') != nullptr;
    for (int i = 0; i < (hasExtension ? 1 : 2); ++i) {
        memcpy(found, program, n + 1);
        if (!hasExtension) memcpy(found + n, kExtensions[i], 5);
        const int16_t attr = pc.DosGetAttr(found);
        if (attr >= 0 && (attr & wm::kAttrDirectory) == 0) return true;
    }
    return false;
}

const char* BackupNote() { return gBackupNote; }

}  // namespace wm::host
