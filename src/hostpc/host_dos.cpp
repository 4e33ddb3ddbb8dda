// The host's DOS side: the drive back-end the DOS layer carries DOS's
// services out on (host folders and POSIX calls, each host error mapped to
// a DOS one; the layer has applied DOS's rules first, so they hold even for
// root), the command tail, the program's own path and the environment.
// Sections: the open files and start-up; drives and directories; entries
// by name; files by handle.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "hostpc/host_dos_convert.h"
#include "hostpc/host_dos_names.h"
#include "hostpc/host_dos_paths.h"
#include "hostpc/host_pc.h"
#include "hostpc/host_sys.h"

namespace wm::host {

DiskPc::State gDosState;

namespace {

// The host file of each open handle.
struct OpenFile {
    int fd;
    off_t at;      // the descriptor's position
    off_t unsent;  // where the bytes not yet handed to the disk begin
};
OpenFile gFiles[kHandleCount];

constexpr size_t kTailMax = 126;
uint8_t gTail[kTailMax + 1];
uint8_t gTailLength;
char gProgramPath[kDosPathMax + 1];

void CloseAllFiles(const DiskPc& pc) {
    for (int16_t h = 0; h < kHandleCount; ++h) {
        if (pc.OpenHandle(h) != nullptr) gSys.close(gFiles[h].fd);
        gFiles[h] = OpenFile{-1, 0, 0};
    }
}

// The words of the arguments, each after one blank: the shell has split
// them already, and blanks or control characters inside an argument
// separate words as DOS would, so an empty or all-blank argument is none.
void BuildCommandTail(int argc, char** argv) {
    size_t n = 0;
    for (int i = 1; i < argc; ++i) {
        for (const char* p = argv[i]; *p != 0;) {
            if (uint8_t(*p) <= ' ') {
                ++p;
                continue;
            }
            if (n < kTailMax) gTail[n++] = ' ';
            for (; uint8_t(*p) > ' '; ++p) {
                if (n < kTailMax) gTail[n++] = uint8_t(*p);
            }
        }
    }
    gTail[n] = '\r';  // as in the PSP, not counted
    gTailLength = uint8_t(n);
}

// The running file's host path: Linux names it in /proc; elsewhere it is
// argv[0], found on PATH when it has no "/".
bool RunningFile(const char* argv0, char (&out)[kHostPathMax]) {
    ssize_t n = gSys.readlink("/proc/self/exe", out, sizeof out - 1);
    if (n > 0) {
        out[n] = 0;
        return true;
    }
    char found[kHostPathMax];
    if (argv0 == nullptr || argv0[0] == 0) return false;
    if (strchr(argv0, '/') == nullptr) {
        if (!FindOnPath(argv0, found)) return false;
        argv0 = found;
    }
    return gSys.realpath(argv0, out) != nullptr;
}

// The DOS path of the running file (a host path), on the drive whose folder holds it.
void FindProgramPath(const char* host) {
    const char* below = nullptr;
    uint8_t drive = DriveOf(host, &below);
    gProgramPath[0] = char('A' + drive);
    gProgramPath[1] = ':';
    gProgramPath[2] = '\\';
    if (!DosSpelling(below, gProgramPath + 3, sizeof gProgramPath - 3)) gProgramPath[0] = 0;
}

// DOS runs a file by its name, the host by its execute permission: a new
// .EXE or .COM file may be executed (the umask permitting), so the product's
// program written here can be run as DOS would run it. Whether the host can
// is decided when it is run.
bool IsProgramName(const char* name) {
    const char* dot = strrchr(name, '.');
    return dot != nullptr && (FoldEqual(dot, ".EXE") || FoldEqual(dot, ".COM"));
}

// A file reached through a symbolic link is never written to (the layer
// refuses it, DiskPlace::link): a link named like a release file in a
// folder others may write to would otherwise send the installer's writes
// wherever it points (a real risk when run as root). Only the last
// component counts; folders on the way may well be links. Reading through a
// link stays allowed. This opens for writing without following a link, so
// a link put there after the layer looked is refused as well.
int OpenForWriting(const char* host, int flags, mode_t mode, Want want, int16_t& error) {
    int fd = Uninterrupted([&] { return gSys.open(host, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode); });
    if (fd < 0) error = errno == ELOOP ? int16_t(-kErrAccessDenied) : DosFailure(errno, want);
    return fd;
}

// A rename is durable only once its folder is: after a power cut the new
// name might otherwise be missing although the file's data is on the disk.
// The folder is synced once after its renames (at exit, or before renames
// elsewhere), not after each: every commit of a file carries the renames
// before it to the disk on a journaling file system anyway, and a rename
// lost all the same leaves names the next run puts right. A folder that
// cannot be synced (a file system without it) is no error.
char gRenamedIn[kHostPathMax];  // "" when nothing waits

void SyncFolder(const char* folder) {
    const int fd = Uninterrupted([&] { return gSys.open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
    if (fd < 0) return;
    gSys.fsync(fd);
    gSys.close(fd);
}

// Before a rename into the place's folder.
void RenamedIn(HostPc& pc, const DiskPlace& p) {
    const char* host = HostPathOf(p);
    const size_t n = p.nameAt > 1 ? p.nameAt - 1 : 1;
    if (gRenamedIn[0] != 0 && (strncmp(gRenamedIn, host, n) != 0 || gRenamedIn[n] != 0)) pc.SyncRenames();
    memcpy(gRenamedIn, host, n);
    gRenamedIn[n] = 0;
}

// What DOS sees of a host entry.
DiskEntry EntryOf(const struct stat& st) {
    DiskEntry e{DosAttrOf(st), !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode), 0, 0, 0};
    const uint64_t size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    e.size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);  // DOS sizes are 32-bit
    DosDateTime(st.st_mtime, e.date, e.time);
    return e;
}

// Fills exists and entry from the host: false when it could not look.
bool StatPlace(DiskPlace& p) {
    struct stat st;
    p.exists = gSys.stat(HostPathOf(p), &st) == 0;
    if (p.exists) p.entry = EntryOf(st);
    return p.exists || NothingThere(errno);
}

}  // namespace

void HostPc::StartDos(int argc, char** argv) {
    CloseAllFiles(*this);
    gRenamedIn[0] = 0;
    char running[kHostPathMax];
    const bool found = RunningFile(argc > 0 ? argv[0] : nullptr, running);
    StartDrives(*this, found ? running : nullptr);
    BuildCommandTail(argc, argv);
    gProgramPath[0] = 0;
    if (found) FindProgramPath(running);
}

const uint8_t* HostPc::CommandTail(uint8_t& length) {
    length = gTailLength;
    return gTail;
}

const char* HostPc::ProgramPath() { return gProgramPath[0] != 0 ? gProgramPath : nullptr; }

const char* HostPc::GetEnv(const char* name) {
    const char* value = getenv(name);
    if (value == nullptr && strcmp(name, "COMSPEC") == 0) return kBuiltinShell;
    return value;
}


// ---- Drives and directories ------------------------------------------------------

bool HostPc::DiskPresent(int drive) { return gDrives.drive[drive].present; }

void HostPc::DiskRoot(DiskPlace& place) { StartPath(place.at, gDrives.drive[place.drive].root); }

// The free space of the file system that holds the drive's current
// directory, where the installer's files will go.
bool HostPc::DiskFreeSpace(int drive, wm::DiskFree& out) {
    char folder[kHostPathMax];
    struct statvfs v;
    if (!DriveCwdHost(uint8_t(drive), folder) || gSys.statvfs(folder, &v) != 0) {
        if (gSys.statvfs(gDrives.drive[drive].root, &v) != 0) return false;
    }
    const uint64_t block = v.f_frsize != 0 ? v.f_frsize : v.f_bsize;
    out = DiskFreeOf(uint64_t(v.f_bavail) * block, uint64_t(v.f_blocks) * block, block);
    return true;
}

namespace {

// A read-only mount is what a CD-ROM is to DOS: a drive reached through a
// redirector (MSCDEX) that takes no change.
bool OnReadOnlyMount(int d) {
    struct statvfs v;
    return d >= 0 && gSys.statvfs(gDrives.drive[d].root, &v) == 0 && (v.f_flag & ST_RDONLY) != 0;
}

}  // namespace

// Host folders are fixed disks; a read-only mount answers as a CD-ROM does.
int16_t HostPc::DiskRemovable(int drive) { return OnReadOnlyMount(drive) ? int16_t(-kErrInvalidFunction) : int16_t(1); }

bool HostPc::CdRomDrive(uint8_t drive) {
    return drive < kDriveCount && gDrives.drive[drive].present && OnReadOnlyMount(drive);
}

bool HostPc::DiskDosText(const char* below, char* out, size_t size) { return DosSpelling(below, out, size); }

// ---- Entries by name -------------------------------------------------------------------

// The exact spelling first, else the first host name by name that is the
// DOS name (HostNameIs); a name that is not there is taken as given.
int16_t HostPc::DiskFind(DiskPlace& place, const char* name, bool exact) {
    char host[kHostNameMax];
    if (!HostSpelling(name, strlen(name), host, sizeof host)) return -kErrPathNotFound;
    const size_t folder = place.len;
    struct stat st;
    size_t len = folder;
    bool found = false;
    if (exact) {
        if (!place.Append(host, strlen(host))) return -kErrPathNotFound;
        found = gSys.stat(place.at, &st) == 0;
        if (!found && !NothingThere(errno)) return DosFailure(errno, Want::kExisting);
    } else if (Lookup(place.at, len, name, st)) {
        found = true;
        place.nameAt = folder + 1;
        place.len = len;
    } else if (errno != ENOENT) {
        return DosFailure(errno, Want::kExisting);  // a name the host could not look at is not new
    } else if (!place.Append(host, strlen(host))) {
        return -kErrPathNotFound;
    }
    place.exists = found;
    if (found) place.entry = EntryOf(st);
    place.link = IsSymbolicLink(place.at);
    return 0;
}

void HostPc::DiskStat(DiskPlace& place) { StatPlace(place); }

// Host names outside ASCII are left out: an upgrade's clean-up deletes by
// pattern, and a user's file named in a script of its own is none of the
// product's, though code page 437 could spell some of them. An exact name
// still finds them.
bool HostPc::DiskList(const DiskPlace& dir, DiskSeen seen, void* search) {
    DIR* d = gSys.opendir(HostPathOf(dir));
    if (d == nullptr) return false;
    while (const dirent* e = gSys.readdir(d)) {
        bool ascii = strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0;
        for (const char* p = e->d_name; ascii && *p != 0; ++p) ascii = uint8_t(*p) < 0x80;
        if (ascii) seen(search, e->d_name);
    }
    gSys.closedir(d);
    return true;
}

int16_t HostPc::DiskMakeDir(const DiskPlace& place) {
    return gSys.mkdir(place.at, 0777) == 0 ? int16_t(0) : DosFailure(errno, Want::kNew);
}

int16_t HostPc::DiskRemove(const DiskPlace& place) {
    return gSys.unlink(place.at) == 0 ? int16_t(0) : DosFailure(errno, Want::kExisting);
}

bool HostPc::DiskSame(const DiskPlace& a, const DiskPlace& b) {
    struct stat x, y;
    return gSys.stat(a.at, &x) == 0 && gSys.stat(b.at, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Only read-only has a host counterpart: hidden, system and archive are
// accepted and not kept. A directory keeps its permissions, since a
// read-only directory still takes new files on DOS.
int16_t HostPc::DiskSetAttr(const DiskPlace& place, uint8_t attr) {
    if ((place.entry.attr & kAttrDirectory) != 0) return 0;
    if (place.link) return -kErrAccessDenied;  // chmod would change the file it points to
    struct stat st;
    if (gSys.stat(place.at, &st) != 0) return DosFailure(errno, Want::kExisting);
    const mode_t was = st.st_mode & 07777;
    const mode_t mode = (attr & kAttrReadOnly) != 0 ? (was & ~mode_t(0222)) : (was | S_IWUSR);
    if (mode != was && gSys.chmod(place.at, mode) != 0) return DosFailure(errno, Want::kExisting);
    return 0;
}

// A symbolic link is renamed as the entry it is, dangling or not, so that
// a link in the way can be set aside without reading or writing through it.
int16_t HostPc::DiskRename(const DiskPlace& from, const DiskPlace& to) {
    RenamedIn(*this, to);
    if (gSys.rename(from.at, to.at) != 0) return DosFailure(errno, Want::kNew);
    // A file written under another name and then given a program's name (as
    // the extraction does) may be executed like one created under it.
    struct stat st;
    if (!from.link && IsProgramName(to.Name()) && !IsProgramName(from.Name()) && gSys.stat(to.at, &st) == 0) {
        const mode_t mask = umask(0);
        umask(mask);
        const mode_t mode = st.st_mode & 07777;
        gSys.chmod(to.at, mode | (((mode & 0444) >> 2) & ~mask));
    }
    return 0;
}

// ---- Files by handle ---------------------------------------------------------------------

int16_t HostPc::DiskOpen(int16_t handle, const DiskPlace& place, uint8_t access, bool create, uint8_t attr) {
    int16_t error = 0;
    int fd = -1;
    if (create) {
        const bool readOnly = (attr & kAttrReadOnly) != 0;
        mode_t mode = IsProgramName(place.Name()) ? 0777 : 0666;
        if (readOnly) mode &= 0555;
        fd = OpenForWriting(place.at, O_RDWR | O_CREAT | O_TRUNC, mode, Want::kNew, error);
        if (fd < 0) return error;
        // As on DOS the new handle may write although the file is read-only.
        struct stat st;
        if (place.exists && readOnly && gSys.fstat(fd, &st) == 0) gSys.fchmod(fd, st.st_mode & 07555);
        NoteCreated(fd);
    } else if (access == kOpenRead) {
        fd = Uninterrupted([&] { return gSys.open(place.at, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); });
        if (fd < 0) return DosFailure(errno, Want::kExisting);
    } else {
        // The sharing bits have no host counterpart: POSIX locks are advisory.
        fd = OpenForWriting(place.at, access == kOpenWrite ? O_WRONLY : O_RDWR, 0, Want::kExisting, error);
        if (fd < 0) return error;
    }
    gFiles[handle] = OpenFile{fd, 0, 0};
    return 0;
}

int16_t HostPc::DiskClose(int16_t handle, const Handle& h) {
    OpenFile& f = gFiles[handle];
    if (h.stamped) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {HostTimeOf(h.date, h.time), 0}};
        gSys.futimens(f.fd, times);
    }
    // A file system may report a failed write only here (a full disk over
    // NFS, say): then the file is not complete, and DOS says so.
    const int closed = gSys.close(f.fd);
    f = OpenFile{-1, 0, 0};
    return closed == 0 ? 0 : DosFailure(errno, Want::kExisting);
}

namespace {

// Moves the descriptor to the layer's file pointer when it is elsewhere.
bool Position(OpenFile& f, uint32_t at) {
    if (f.at == off_t(at)) return true;
    if (gSys.lseek(f.fd, off_t(at), SEEK_SET) < 0) return false;
    f.at = off_t(at);
    return true;
}

// The disk starts writing a file's bytes while more follow, so that the
// commit before its rename (68h, fsync) waits only for the last of them
// rather than for the whole file. A hint only: its failure changes nothing.
void SendToDiskSometimes(OpenFile& f) {
    constexpr off_t kStretch = off_t(1) << 20;
    if (f.at < f.unsent) f.unsent = f.at;
    if (f.at - f.unsent < kStretch) return;
    gSys.syncRange(f.fd, f.unsent, f.at - f.unsent);
    f.unsent = f.at;
}

}  // namespace

int32_t HostPc::DiskRead(int16_t handle, uint32_t at, uint16_t count, void* buf) {
    OpenFile& f = gFiles[handle];
    PresentSometimes();
    if (!Position(f, at)) return DosFailure(errno, Want::kExisting);
    size_t done = 0;
    while (done < count) {
        ssize_t n = gSys.read(f.fd, static_cast<char*>(buf) + done, count - done);
        if (n > 0) {
            done += size_t(n);
            f.at += n;
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            f.at = -1;  // not known after a failure
            if (done > 0) break;
            return DosFailure(errno, Want::kExisting);
        }
    }
    return int32_t(done);
}

int32_t HostPc::DiskWrite(int16_t handle, uint32_t at, uint16_t count, const void* buf) {
    OpenFile& f = gFiles[handle];
    PresentSometimes();
    if (!Position(f, at)) return DosFailure(errno, Want::kExisting);
    if (count == 0) {
        if (Uninterrupted([&] { return gSys.ftruncate(f.fd, off_t(at)); }) != 0)
            return DosFailure(errno, Want::kExisting);
        return 0;
    }
    size_t done = 0;
    while (done < count) {
        ssize_t n = gSys.write(f.fd, static_cast<const char*>(buf) + done, count - done);
        if (n > 0) {
            done += size_t(n);
            f.at += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (done > 0 || n == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
            break;  // the disk is full: fewer bytes, as DOS reports it
        } else {
            f.at = -1;
            return DosFailure(errno, Want::kExisting);
        }
    }
    SendToDiskSometimes(f);
    return int32_t(done);
}

int16_t HostPc::DiskSize(int16_t handle, uint32_t& size) {
    struct stat st;
    if (gSys.fstat(gFiles[handle].fd, &st) != 0) return DosFailure(errno, Want::kExisting);
    size = uint64_t(st.st_size) > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(st.st_size);
    return 0;
}

void HostPc::SyncRenames() {
    if (gRenamedIn[0] == 0) return;
    SyncFolder(gRenamedIn);
    gRenamedIn[0] = 0;
}

// A file system that cannot sync (EINVAL, EROFS) has nothing to wait for,
// as DOS before 3.3; EIO and the like mean the data may not be there.
int16_t HostPc::DiskCommit(int16_t handle) {
    while (gSys.fsync(gFiles[handle].fd) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) return 0;
        return DosFailure(errno, Want::kExisting);
    }
    return 0;
}

}  // namespace wm::host
