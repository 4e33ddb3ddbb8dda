// DOS paths on the host: drives mapped onto host folders, every component
// found case-insensitively.
#include "hostpc/host_dos_paths.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "hostpc/host_dos_convert.h"
#include "hostpc/host_dos_names.h"
#include "hostpc/host_sys.h"

namespace wm::host {

static_assert(kHostPathMax >= PATH_MAX, "realpath and getcwd write up to PATH_MAX bytes");

DosDrives gDrives;
const char kBuiltinShell[] = "C:\\<HOST>\\COMMAND.COM";

namespace {

struct FileIdentity {
    dev_t dev;
    ino_t ino;
};
constexpr unsigned kCreatedKept = 64;
FileIdentity gCreated[kCreatedKept];
unsigned gCreatedCount;  // ever noted; the latest kCreatedKept are kept

bool CopyString(char* out, size_t size, const char* s) {
    size_t n = strlen(s);
    if (n >= size) return false;
    memcpy(out, s, n + 1);
    return true;
}

// The length a host folder contributes before "/name": 0 for the host root.
size_t FolderLength(const char* folder) { return strcmp(folder, "/") == 0 ? 0 : strlen(folder); }

// Whether root holds path (is it, or an ancestor of it); *below receives the
// rest without its leading "/".
bool Holds(const char* root, const char* path, const char** below) {
    size_t n = FolderLength(root);
    if (strncmp(root, path, n) != 0 || (path[n] != 0 && path[n] != '/')) return false;
    *below = path[n] == '/' ? path + n + 1 : path + n;
    return true;
}


}  // namespace

bool NothingThere(int err) { return err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG || err == ELOOP; }

// ---- Drives ----------------------------------------------------------------------

void StartDrives(wm::DiskPc& pc, const char* runningFile) {
    memset(&gDrives, 0, sizeof gDrives);
    gCreatedCount = 0;
    Drive& c = gDrives.drive[kDriveC];
    c.present = true;
    CopyString(c.root, sizeof c.root, "/");
    char variable[] = "WM_DRIVE_?";
    for (int d = 0; d < kDriveCount; ++d) {
        variable[sizeof variable - 2] = char('A' + d);
        const char* folder = getenv(variable);
        Drive& drive = gDrives.drive[d];
        struct stat st;
        if (d == kDriveC || folder == nullptr || folder[0] == 0) continue;
        if (gSys.realpath(folder, drive.root) == nullptr || gSys.stat(drive.root, &st) != 0 || !S_ISDIR(st.st_mode)) {
            drive.root[0] = 0;
            continue;
        }
        drive.present = true;
    }
    bool lost = gSys.getcwd(gDrives.startDir, sizeof gDrives.startDir) == nullptr;
    if (lost && runningFile != nullptr && CopyString(gDrives.startDir, kHostPathMax, runningFile)) {
        char* slash = strrchr(gDrives.startDir, '/');
        if (slash != nullptr && slash != gDrives.startDir) {
            *slash = 0;
            lost = false;
        }
    }
    if (lost) CopyString(gDrives.startDir, kHostPathMax, "/");
    // C: stands in the working directory whichever drive is current.
    const char* below = nullptr;
    Holds("/", gDrives.startDir, &below);
    pc.ResetDos(kDriveC);
    pc.SetDriveCwd(kDriveC, lost ? nullptr : below);
    pc.SetCurrentDriveIndex(DriveOf(gDrives.startDir, &below));
    if (CurrentDrive() != kDriveC) pc.SetDriveCwd(CurrentDrive(), below);
}

void NoteCreated(int fd) {
    struct stat st;
    if (gSys.fstat(fd, &st) != 0) return;
    gCreated[gCreatedCount++ % kCreatedKept] = {st.st_dev, st.st_ino};
}

bool CreatedThisRun(const struct stat& st) {
    const unsigned kept = gCreatedCount < kCreatedKept ? gCreatedCount : kCreatedKept;
    for (unsigned i = 0; i < kept; ++i)
        if (gCreated[i].dev == st.st_dev && gCreated[i].ino == st.st_ino) return true;
    return false;
}

uint8_t DriveOf(const char* hostPath, const char** below) {
    uint8_t best = kDriveC;
    size_t bestLength = 0;
    Holds("/", hostPath, below);
    for (uint8_t d = 0; d < kDriveCount; ++d) {
        const Drive& drive = gDrives.drive[d];
        const char* rest = nullptr;
        if (d == kDriveC || !drive.present || !Holds(drive.root, hostPath, &rest)) continue;
        if (strlen(drive.root) > bestLength) {
            best = d;
            bestLength = strlen(drive.root);
            *below = rest;
        }
    }
    return best;
}

const char* BelowRoot(uint8_t drive, const char* hostPath) {
    const char* below = hostPath;
    Holds(gDrives.drive[drive].root, hostPath, &below);
    return below;
}

bool DriveCwdHost(uint8_t drive, char (&out)[kHostPathMax]) {
    const Drive& d = gDrives.drive[drive];
    const DiskPc::State::Cwd& cwd = gDosState.cwd[drive];
    if (cwd.lost) return false;
    if (cwd.at[0] == 0) return CopyString(out, sizeof out, d.root);
    size_t len = StartPath(out, d.root);
    return AppendComponent(out, len, cwd.at, strlen(cwd.at));
}

bool DosSpelling(const char* below, char* out, size_t size) {
    if (!DosSpellingOf(below, out, size)) return false;
    for (char* p = out; *p != 0; ++p) {
        if (*p == '/') *p = '\\';
    }
    return true;
}

bool FindOnPath(const char* name, char (&out)[kHostPathMax]) {
    const char* path = getenv("PATH");
    if (path == nullptr) path = "/usr/bin:/bin";
    for (const char* p = path; *p != 0;) {
        const char* end = strchr(p, ':');
        size_t n = end != nullptr ? size_t(end - p) : strlen(p);
        struct stat st;
        size_t len = n;
        if (n > 0 && n < sizeof out) {
            memcpy(out, p, n);
            out[n] = 0;
            if (AppendComponent(out, len, name, strlen(name)) && gSys.stat(out, &st) == 0 && S_ISREG(st.st_mode) &&
                gSys.access(out, X_OK) == 0) {
                return true;
            }
        }
        p += n;
        if (*p == ':') ++p;
    }
    return false;
}

// ---- Paths -------------------------------------------------------------------------

size_t StartPath(char (&path)[kHostPathMax], const char* folder) {
    const size_t len = FolderLength(folder);
    memcpy(path, folder, len);
    path[len] = 0;
    return len;
}

bool AppendComponent(char (&path)[kHostPathMax], size_t& len, const char* name, size_t nameLen) {
    if (len + 1 + nameLen >= sizeof path) return false;
    path[len] = '/';
    memcpy(path + len + 1, name, nameLen);
    len += 1 + nameLen;
    path[len] = 0;
    return true;
}

bool Lookup(char (&path)[kHostPathMax], size_t& len, const char* name, struct stat& st) {
    size_t folder = len;
    char host[kHostNameMax];
    const auto none = [&](int err) {
        len = folder;
        path[len] = 0;
        errno = err;
        return false;
    };
    if (!HostSpelling(name, strlen(name), host, sizeof host) || !AppendComponent(path, len, host, strlen(host)))
        return none(ENOENT);
    if (gSys.stat(path, &st) == 0) return true;
    if (!NothingThere(errno)) return none(errno);
    len = folder;
    path[len] = 0;
    char best[256] = "";
    DIR* dir = gSys.opendir(len == 0 ? "/" : path);
    if (dir == nullptr) return none(NothingThere(errno) ? ENOENT : errno);
    errno = 0;
    while (const dirent* e = gSys.readdir(dir)) {
        if (HostNameIs(e->d_name, name) && (best[0] == 0 || strcmp(e->d_name, best) < 0)) {
            CopyString(best, sizeof best, e->d_name);
        }
    }
    const int unread = errno;  // readdir's end and its failure differ only here
    gSys.closedir(dir);
    if (unread != 0) return none(unread);
    if (best[0] == 0 || !AppendComponent(path, len, best, strlen(best))) return none(ENOENT);
    if (gSys.stat(path, &st) == 0) return true;
    return none(NothingThere(errno) ? ENOENT : errno);
}

bool IsSymbolicLink(const char* host) {
    struct stat st;
    return gSys.lstat(host, &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace wm::host
