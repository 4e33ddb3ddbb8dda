// The host's DOS side: drives, directories and files by name and by handle
// over the host file system, the command tail, the program's own path and
// the environment. DOS's rules (read-only files and what a directory may be
// used for, pc/dos_rules.h; the handle limit) are applied before the host
// is asked, so they hold even for root; the host's answer is then mapped to
// a DOS error.
// Sections: the open files and start-up (command tail, own path,
// environment); drives and directories; files by name; files by handle.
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
#include "hostpc/host_dos_find.h"
#include "hostpc/host_dos_names.h"
#include "hostpc/host_dos_paths.h"
#include "hostpc/host_pc.h"
#include "pc/dos_rules.h"
#include "hostpc/host_sys.h"

namespace wm::host {

namespace {

// DOS's default FILES= per process, the five standard handles included.
// The standard ones are not handed out: the installer's console is the
// terminal side's.

struct OpenFile {
    bool open;
    int fd;
    bool stamp;  // 57h set a date and time, recorded at close
    uint16_t date, time;
    off_t unsent;  // where the bytes not yet handed to the disk begin
};
OpenFile gFiles[kHandleCount];

constexpr size_t kTailMax = 126;
uint8_t gTail[kTailMax + 1];
uint8_t gTailLength;
char gProgramPath[kDosPathMax + 1];

OpenFile* FileOf(int16_t handle) {
    if (!IsFileHandle(handle) || !gFiles[handle].open) return nullptr;
    return &gFiles[handle];
}

int16_t FreeHandle() {
    return DosFreeHandle([](int16_t h) { return gFiles[h].open; });
}

int16_t Adopt(int16_t handle, int fd) {
    gFiles[handle] = OpenFile{true, fd, false, 0, 0, 0};
    return handle;
}

void CloseAllFiles() {
    for (OpenFile& f : gFiles) {
        if (f.open) gSys.close(f.fd);
        f = OpenFile{};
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

// A file reached through a symbolic link is never written to: a link named
// like a release file in a folder others may write to would otherwise send
// the installer's writes wherever it points (a real risk when run as root).
// Only the last component counts; folders on the way may well be links.
// Reading through a link stays allowed.
bool IsLink(const Resolved& r) {
    struct stat st;
    return gSys.lstat(r.host, &st) == 0 && S_ISLNK(st.st_mode);
}

// Opens for writing without following a link, so a link put there after the
// check above is refused as well.
int OpenForWriting(const Resolved& r, int flags, mode_t mode, Want want, int16_t& error) {
    int fd = Uninterrupted([&] { return gSys.open(r.host, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode); });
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

// Before a rename in r's folder.
void RenamedIn(HostPc& pc, const Resolved& r) {
    const size_t n = r.nameAt > 1 ? r.nameAt - 1 : 1;
    if (gRenamedIn[0] != 0 && (strncmp(gRenamedIn, r.host, n) != 0 || gRenamedIn[n] != 0)) pc.SyncRenames();
    memcpy(gRenamedIn, r.host, n);
    gRenamedIn[n] = 0;
}

// A drive by its DOS number (0 = default, 1 = A:), or -1.
int NumberedDrive(uint8_t drive) {
    return wm::NumberedDrive(drive, gDrives.current, [](int d) { return gDrives.drive[d].present; });
}

}  // namespace

void HostPc::StartDos(int argc, char** argv) {
    CloseAllFiles();
    gRenamedIn[0] = 0;
    ResetSearches();
    char running[kHostPathMax];
    const bool found = RunningFile(argc > 0 ? argv[0] : nullptr, running);
    StartDrives(found ? running : nullptr);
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

uint8_t HostPc::DosSelectDrive(uint8_t drive) {
    gDrives.current = wm::SelectedDrive(drive, gDrives.current, [](int d) { return gDrives.drive[d].present; });
    return kDriveCount;
}

uint8_t HostPc::DosCurrentDrive() { return gDrives.current; }

// The free space of the file system that holds the drive's current
// directory, where the installer's files will go.
bool HostPc::DosFreeSpace(uint8_t drive, wm::DiskFree& out) {
    out = wm::DiskFree{0xFFFF, 0, 0, 0};
    int d = NumberedDrive(drive);
    char folder[kHostPathMax];
    struct statvfs v;
    if (d < 0) return false;
    if (!DriveCwdHost(uint8_t(d), folder) || gSys.statvfs(folder, &v) != 0) {
        if (gSys.statvfs(gDrives.drive[d].root, &v) != 0) return false;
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
int16_t HostPc::DosDriveRemovable(uint8_t drive) {
    const int d = NumberedDrive(drive);
    if (d < 0) return -kErrInvalidDrive;
    return OnReadOnlyMount(d) ? int16_t(-kErrInvalidFunction) : int16_t(1);
}

bool HostPc::CdRomDrive(uint8_t drive) {
    return drive < kDriveCount && gDrives.drive[drive].present && OnReadOnlyMount(drive);
}

int16_t HostPc::DosMakeDir(const char* path) {
    Resolved r;
    if (int16_t e = Resolve(path, Want::kNew, r)) return e;
    if (r.exists) return -kErrAccessDenied;
    if (gSys.mkdir(r.host, 0777) != 0) return DosFailure(errno, Want::kNew);
    return 0;
}

int16_t HostPc::DosChangeDir(const char* path) {
    Resolved r;
    if (Resolve(path, Want::kExisting, r) != 0 || !r.exists || !S_ISDIR(r.st.st_mode)) return -kErrPathNotFound;
    const char* below = BelowRoot(r.drive, r.host);
    char dos[kDosPathMax + 1];
    if (!DosSpelling(below, dos, sizeof dos)) return -kErrPathNotFound;  // more than DOS could report
    memcpy(gDrives.drive[r.drive].cwd, below, strlen(below) + 1);
    gDrives.drive[r.drive].cwdLost = false;
    return 0;
}

int16_t HostPc::DosCurrentDir(uint8_t drive, char (&out)[256]) {
    out[0] = 0;
    int d = NumberedDrive(drive);
    if (d < 0 || gDrives.drive[d].cwdLost || !DosSpelling(gDrives.drive[d].cwd, out, sizeof out))
        return -kErrInvalidDrive;
    return 0;
}

// ---- Files by name ---------------------------------------------------------------------

int16_t HostPc::DosCreate(const char* path, uint8_t attr) {
    int16_t handle = FreeHandle();
    if (handle < 0) return handle;
    Resolved r;
    if (int16_t e = Resolve(path, Want::kNew, r)) return e;
    if (IsLink(r)) return -kErrAccessDenied;
    if (r.exists) {
        if (int16_t refused = DosRefusal(EntryUse::kWrite, DosAttrOf(r.st))) return refused;
    }
    const bool readOnly = (attr & kAttrReadOnly) != 0;
    mode_t mode = IsProgramName(r.Name()) ? 0777 : 0666;
    if (readOnly) mode &= 0555;
    int16_t error = 0;
    int fd = OpenForWriting(r, O_RDWR | O_CREAT | O_TRUNC, mode, Want::kNew, error);
    if (fd < 0) return error;
    // As on DOS the new handle may write although the file is read-only.
    if (r.exists && readOnly) gSys.fchmod(fd, r.st.st_mode & 07555);
    NoteCreated(fd);
    return Adopt(handle, fd);
}

int16_t HostPc::DosOpen(const char* path, uint8_t mode) {
    const uint8_t access = mode & 0x07;
    if (access > kOpenReadWrite) return -kErrInvalidAccess;
    int16_t handle = FreeHandle();
    if (handle < 0) return handle;
    Resolved r;
    if (int16_t e = Resolve(path, Want::kExisting, r)) return e;
    if (!r.exists) return -kErrFileNotFound;
    if (int16_t refused = DosRefusal(access != kOpenRead ? EntryUse::kWrite : EntryUse::kRead, DosAttrOf(r.st)))
        return refused;
    if (access != kOpenRead && IsLink(r)) return -kErrAccessDenied;
    // The sharing bits have no host counterpart: POSIX locks are advisory.
    static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    int16_t error = 0;
    int fd = access == kOpenRead
                 ? Uninterrupted([&] { return gSys.open(r.host, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); })
                 : OpenForWriting(r, kFlags[access], 0, Want::kExisting, error);
    if (fd < 0) return access == kOpenRead ? DosFailure(errno, Want::kExisting) : error;
    return Adopt(handle, fd);
}

int16_t HostPc::DosDelete(const char* path) {
    Resolved r;
    if (int16_t e = Resolve(path, Want::kExisting, r)) return e;
    // A link goes as the entry it is, dangling or not (a set-aside one
    // included); the file it points to is never touched.
    const bool link = IsLink(r);
    if (!r.exists && !link) return -kErrFileNotFound;
    if (!link) {
        if (int16_t refused = DosRefusal(EntryUse::kDelete, DosAttrOf(r.st))) return refused;
    }
    if (gSys.unlink(r.host) != 0) return DosFailure(errno, Want::kExisting);
    return 0;
}

int16_t HostPc::DosGetAttr(const char* path) {
    Resolved r;
    if (int16_t e = Resolve(path, Want::kExisting, r)) return e;
    if (r.Name()[0] == 0) return -kErrPathNotFound;  // a drive's root has no entry
    if (!r.exists || !(S_ISREG(r.st.st_mode) || S_ISDIR(r.st.st_mode))) return -kErrFileNotFound;
    return DosAttrOf(r.st);
}

// Only read-only has a host counterpart: hidden, system and archive are
// accepted and not kept. A directory keeps its permissions, since a
// read-only directory still takes new files on DOS.
int16_t HostPc::DosSetAttr(const char* path, uint8_t attr) {
    Resolved r;
    if (int16_t e = Resolve(path, Want::kExisting, r)) return e;
    if (r.Name()[0] == 0) return -kErrPathNotFound;
    if (!r.exists || !(S_ISREG(r.st.st_mode) || S_ISDIR(r.st.st_mode))) return -kErrFileNotFound;
    if ((attr & ~kDosSettableAttrs) != 0) return -kErrAccessDenied;
    if (S_ISDIR(r.st.st_mode)) return 0;
    if (IsLink(r)) return -kErrAccessDenied;  // chmod would change the file it points to
    mode_t mode = r.st.st_mode & 07777;
    mode = (attr & kAttrReadOnly) != 0 ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    if (mode != (r.st.st_mode & 07777) && gSys.chmod(r.host, mode) != 0) return DosFailure(errno, Want::kExisting);
    return 0;
}

// A symbolic link is renamed as the entry it is, dangling or not, so that
// a link in the way can be set aside without reading or writing through it.
int16_t HostPc::DosRename(const char* from, const char* to) {
    Resolved a, b;
    if (int16_t e = Resolve(from, Want::kExisting, a)) return e;
    const bool link = IsLink(a);
    if (!a.exists && !link) return -kErrFileNotFound;
    if (int16_t e = Resolve(to, Want::kNew, b)) return e;
    if (a.drive != b.drive) return -kErrNotSameDevice;
    if (!link) {
        if (int16_t refused = DosRefusal(EntryUse::kRename, DosAttrOf(a.st))) return refused;
    }
    if (b.exists || IsLink(b)) {
        // The same file under a name that differs only in case: nothing to do.
        return (b.exists && a.exists && a.st.st_dev == b.st.st_dev && a.st.st_ino == b.st.st_ino)
                   ? 0
                   : -kErrAccessDenied;
    }
    RenamedIn(*this, b);
    if (gSys.rename(a.host, b.host) != 0) return DosFailure(errno, Want::kNew);
    // A file written under another name and then given a program's name (as
    // the extraction does) may be executed like one created under it.
    if (!link && IsProgramName(b.Name()) && !IsProgramName(a.Name())) {
        const mode_t mask = umask(0);
        umask(mask);
        const mode_t mode = a.st.st_mode & 07777;
        gSys.chmod(b.host, mode | (((mode & 0444) >> 2) & ~mask));
    }
    return 0;
}

// ---- Files by handle ---------------------------------------------------------------------

int16_t HostPc::DosClose(int16_t handle) {
    OpenFile* f = FileOf(handle);
    if (f == nullptr) return -kErrInvalidHandle;
    if (f->stamp) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {HostTimeOf(f->date, f->time), 0}};
        gSys.futimens(f->fd, times);
    }
    // A file system may report a failed write only here (a full disk over
    // NFS, say): then the file is not complete, and DOS says so.
    const int closed = gSys.close(f->fd);
    *f = OpenFile{};
    return closed == 0 ? 0 : DosFailure(errno, Want::kExisting);
}

int32_t HostPc::DosRead(int16_t handle, uint16_t count, void* buf) {
    OpenFile* f = FileOf(handle);
    if (f == nullptr) return -kErrInvalidHandle;
    PresentSometimes();
    size_t done = 0;
    while (done < count) {
        ssize_t n = gSys.read(f->fd, static_cast<char*>(buf) + done, count - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            if (done > 0) break;
            return DosFailure(errno, Want::kExisting);
        }
    }
    return int32_t(done);
}

namespace {

// The disk starts writing a file's bytes while more follow, so that the
// commit before its rename (68h, fsync) waits only for the last of them
// rather than for the whole file. A hint only: its failure changes nothing.
void SendToDiskSometimes(OpenFile& f) {
    constexpr off_t kStretch = off_t(1) << 20;
    const off_t at = gSys.lseek(f.fd, 0, SEEK_CUR);
    if (at < f.unsent) f.unsent = at;
    if (at - f.unsent < kStretch) return;
    gSys.syncRange(f.fd, f.unsent, at - f.unsent);
    f.unsent = at;
}

}  // namespace

int32_t HostPc::DosWrite(int16_t handle, uint16_t count, const void* buf) {
    OpenFile* f = FileOf(handle);
    if (f == nullptr) return -kErrInvalidHandle;
    PresentSometimes();
    if (count == 0) {
        off_t at = gSys.lseek(f->fd, 0, SEEK_CUR);
        if (at < 0 || Uninterrupted([&] { return gSys.ftruncate(f->fd, at); }) != 0)
            return DosFailure(errno, Want::kExisting);
        return 0;
    }
    size_t done = 0;
    while (done < count) {
        ssize_t n = gSys.write(f->fd, static_cast<const char*>(buf) + done, count - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (done > 0 || n == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
            break;  // the disk is full: fewer bytes, as DOS reports it
        } else {
            return DosFailure(errno, Want::kExisting);
        }
    }
    SendToDiskSometimes(*f);
    return int32_t(done);
}

int32_t HostPc::DosSeek(int16_t handle, int32_t offset, uint8_t method) {
    OpenFile* f = FileOf(handle);
    if (f == nullptr) return -kErrInvalidHandle;
    uint32_t base = 0;
    struct stat st;
    switch (method) {
        case 0: break;
        case 1: base = uint32_t(gSys.lseek(f->fd, 0, SEEK_CUR)); break;
        case 2:
            if (gSys.fstat(f->fd, &st) != 0) return DosFailure(errno, Want::kExisting);
            base = uint32_t(st.st_size);
            break;
        default: return -kErrInvalidFunction;
    }
    // DOS's file pointer is 32 bits and wraps; past the end a read gives 0 bytes.
    const uint32_t position = base + uint32_t(offset);
    if (gSys.lseek(f->fd, off_t(position), SEEK_SET) < 0) return DosFailure(errno, Want::kExisting);
    return int32_t(position);
}

void HostPc::SyncRenames() {
    if (gRenamedIn[0] == 0) return;
    SyncFolder(gRenamedIn);
    gRenamedIn[0] = 0;
}

// A file system that cannot sync (EINVAL, EROFS) has nothing to wait for,
// as DOS before 3.3; EIO and the like mean the data may not be there.
int16_t HostPc::DosCommit(int16_t handle) {
    OpenFile* f = FileOf(handle);
    if (f == nullptr) return -kErrInvalidHandle;
    while (gSys.fsync(f->fd) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL || errno == EROFS) return 0;
        return DosFailure(errno, Want::kExisting);
    }
    return 0;
}

int16_t HostPc::DosSetFileTime(int16_t handle, uint16_t time, uint16_t date) {
    OpenFile* f = FileOf(handle);
    if (f == nullptr) return -kErrInvalidHandle;
    f->stamp = true;
    f->date = date;
    f->time = time;
    return 0;
}

}  // namespace wm::host
