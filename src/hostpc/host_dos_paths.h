// DOS paths on the host: drives mapped onto host folders, host names looked
// up without case, and DOS paths resolved (by the DOS layer) to host paths.
//
// The state belongs to the process, as its working directory, environment and
// file descriptors do: there is one host PC per process, and StartDos sets it
// up afresh.
#pragma once

#include <sys/stat.h>

#include "hostpc/host_pc.h"

namespace wm::host {

constexpr int kHostPathMax = 4096;
constexpr uint8_t kDriveC = 2;
// What DOS can be given or can report as one path.
constexpr int kDosPathMax = 255;
// The host spelling of one DOS name: up to three bytes for each of its 255
// (host_dos_names.h).
constexpr int kHostNameMax = 3 * 255 + 1;

static_assert(kHostPathMax == wm::kDiskPathMax, "the DOS layer's places are host paths");

// Each drive's current directory is the DOS layer's (gDosState), in host
// spelling below the drive's root.
struct Drive {
    bool present;
    char root[kHostPathMax];  // host folder of the drive's root ("/" for C:)
};

struct DosDrives {
    Drive drive[kDriveCount];
    char startDir[kHostPathMax];  // the process's working directory at start
};
extern DosDrives gDrives;
inline uint8_t CurrentDrive() { return gDosState.current; }

// The files this run created, by host identity (device and inode, which a
// rename keeps), the latest 64 of them; forgotten by StartDrives. What a run
// left can so be told from what was there before it.
void NoteCreated(int fd);
bool CreatedThisRun(const struct stat& st);

// C: and the drives mapped by WM_DRIVE_<letter>, current drive and
// directories from the process's working directory, for pc's DOS layer.
// When that cannot be found, the folder of runningFile (a host path, or
// nullptr) stands in for it, as the folder a release is started from;
// failing that, C:'s current directory is not known, and what would be
// resolved against it is not found rather than taken from the root.
void StartDrives(wm::DiskPc& pc, const char* runningFile);
// The drive (0 = A:) whose root holds a host path, the deepest mapped root
// first, else C:; *below receives the part under that root ("" or "a/b").
uint8_t DriveOf(const char* hostPath, const char** below);
// The part of a host path under the root of the drive it was resolved on.
const char* BelowRoot(uint8_t drive, const char* hostPath);
// The host folder of a drive's current directory. False when it does not fit.
bool DriveCwdHost(uint8_t drive, char (&out)[kHostPathMax]);
// A host path below a drive's root with backslashes and in code page 437
// (DosSpellingOf), as DOS spells it; false when it needs more than size bytes.
bool DosSpelling(const char* below, char* out, size_t size);
// An executable file of that name in a folder of PATH (empty entries
// skipped, never the working directory), into out.
bool FindOnPath(const char* name, char (&out)[kHostPathMax]);

enum class Want {
    kExisting,  // the last component names something that should exist
    kNew,       // the caller may create the last component
};

// The host path of a place of the DOS layer.
inline const char* HostPathOf(const wm::DiskPlace& place) { return place.at[0] != 0 ? place.at : "/"; }
// Whether the entry a host path names is a symbolic link (it is not followed).
bool IsSymbolicLink(const char* host);
// Whether a failed stat's errno says nothing is there (rather than that the
// host could not look): a missing name or folder, a name too long to be
// there, a link that leads nowhere.
bool NothingThere(int err);
// Puts a host folder (shorter than kHostPathMax) into path as the start of a
// longer one; its length, 0 for the host root, to append components to.
size_t StartPath(char (&path)[kHostPathMax], const char* folder);
// Appends "/" and name to a host path of length len; false when it does not fit.
bool AppendComponent(char (&path)[kHostPathMax], size_t& len, const char* name, size_t nameLen);
// Looks a DOS name up in the folder path[0, len) (len 0 is the host root):
// its host spelling first, else the first host name by name that HostNameIs.
// Appends "/" and the spelling found and fills st, or leaves path as it was
// and returns false, errno ENOENT when nothing of the name is there, else
// the host's error (it could not look: EIO, EACCES ...).
bool Lookup(char (&path)[kHostPathMax], size_t& len, const char* name, struct stat& st);

// What COMSPEC names when the environment has none: the interpreter the
// shell installs on the PC (HostPc::SetInterpreter). No DOS path can name a
// real file so ("<" and ">" are not DOS name characters).
extern const char kBuiltinShell[];

}  // namespace wm::host
