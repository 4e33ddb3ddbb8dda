// The host's DOS side, shared between its files: drives mapped onto host
// folders, DOS paths resolved against what exists, DOS 8.3 names and
// wildcards, directory searches, and DOS errors from host errors.
//
// The state belongs to the process, as its working directory, environment and
// file descriptors do: there is one host PC per process, and StartDos sets it
// up afresh.
#pragma once

#include <sys/stat.h>

#include "pc/dos_names.h"
#include "pc/pc.h"

namespace wm::host {

constexpr int kHostPathMax = 4096;
constexpr uint8_t kDriveC = 2;
// What DOS can be given or can report as one path.
constexpr int kDosPathMax = 255;

struct Drive {
    bool present;
    char root[kHostPathMax];  // host folder of the drive's root ("/" for C:)
    char cwd[kHostPathMax];   // below root, host spelling, '/'-separated, "" at the root
};

struct DosDrives {
    Drive drive[kDriveCount];
    uint8_t current;
    char startDir[kHostPathMax];  // the process's working directory at start
};
extern DosDrives gDrives;

// C: and the drives mapped by WM_DRIVE_<letter>, current drive and
// directories from the process's working directory.
void StartDrives();
// The drive (0 = A:) whose root holds a host path, the deepest mapped root
// first, else C:; *below receives the part under that root ("" or "a/b").
uint8_t DriveOf(const char* hostPath, const char** below);
// The part of a host path under the root of the drive it was resolved on.
const char* BelowRoot(uint8_t drive, const char* hostPath);
// The host folder of a drive's current directory. False when it does not fit.
bool DriveCwdHost(uint8_t drive, char (&out)[kHostPathMax]);
// A host path below a drive's root with backslashes, as DOS spells it;
// false when it needs more than size bytes.
bool DosSpelling(const char* below, char* out, size_t size);
// An executable file of that name in a folder of PATH (empty entries
// skipped, never the working directory), into out.
bool FindOnPath(const char* name, char (&out)[kHostPathMax]);

// ---- Paths ----
enum class Want {
    kExisting,  // the last component names something that should exist
    kNew,       // the caller may create the last component
    kPattern,   // the last component is a search pattern, taken as given
};

struct Resolved {
    uint8_t drive;
    char host[kHostPathMax];  // the whole host path
    size_t nameAt;            // where its last component starts in host (the end for a drive's root)
    bool exists;              // only for kExisting and kNew
    struct stat st;           // when exists

    const char* Name() const { return host + nameAt; }
};

// Resolves a DOS path: every directory component case-insensitively (the
// exact spelling first, else the first match by name), the last one too
// unless it is a pattern; a last component that is not there keeps the
// spelling given. 0 or -error (3 for a missing drive or directory, a
// wildcard outside a pattern: 2 when the name should exist, 3 when new).
int16_t Resolve(const char* dosPath, Want want, Resolved& out);
// Puts a host folder (shorter than kHostPathMax) into path as the start of a
// longer one; its length, 0 for the host root, to append components to.
size_t StartPath(char (&path)[kHostPathMax], const char* folder);
// Appends "/" and name to a host path of length len; false when it does not fit.
bool AppendComponent(char (&path)[kHostPathMax], size_t& len, const char* name, size_t nameLen);
// Looks a name up in the folder path[0, len) (len 0 is the host root): the
// exact spelling first, else the first by name that differs only in case.
// Appends "/" and the spelling found and fills st, or leaves path as it was.
bool Lookup(char (&path)[kHostPathMax], size_t& len, const char* name, struct stat& st);

// ---- Names ----
bool HasWildcards(const char* name);
// The 11-byte blank-padded form of a valid 8.3 name, upper case; false for a
// name DOS could not hold (too long, two dots, a blank or a character DOS
// refuses, anything outside printable ASCII, a leading dot).
bool Fcb83(const char* hostName, char (&fcb)[11]);
// The name a search returns for a host name: a valid 8.3 name in upper case
// as DOS spells it, any other in its host spelling, cut to 12 characters.
void DosNameOf(const char* hostName, char (&out)[13]);
// Patterns take their 11-byte form and match by the DOS rules (pc/dos_names.h).
// ASCII letters compared without case; everything else byte for byte.
bool FoldEqual(const char* a, const char* b);

// ---- Searches ----
struct SearchSpec {
    char dir[kHostPathMax];  // host folder searched
    char pattern[256];       // the last component as given
    char fcb[11];            // its 11-byte form, when wild
    bool wild;
    bool dots;               // "." and ".." come back (a subdirectory searched for directories)
    uint8_t attr;            // search attribute
};
struct Match {
    char key[13];        // the order of the search: "\1" and "\2" for the dots, else the DOS name
    char hostName[256];  // the entry's name in the folder
    struct stat st;
};
// The entry after `after` (a key; "" from the start) in key order, or false.
// Only what the search attribute asks for comes back: files always,
// directories when it has 10h; other kinds of entry never.
bool NextMatch(const SearchSpec& query, const char* after, Match& out);
// Sets up a search for a DOS pattern; 0 or -3.
int16_t StartSearch(const char* dosPattern, uint8_t attr, SearchSpec& query);
// Forgets every search in progress.
void ResetSearches();

// ---- Attributes, time, space ----
// Read-only is a file the owner may not write to.
inline bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }
// A file's DOS attributes: archive, and read-only; a directory's: 10h.
uint8_t DosAttrOf(const struct stat& st);
// DOS packed date and time of a host time, in local time, clamped to what
// DOS can hold (1980 to 2107).
void DosDateTime(time_t seconds, uint16_t& date, uint16_t& time);
// The host time of a DOS packed date and time taken as local time.
time_t HostTimeOf(uint16_t date, uint16_t time);
// Free and total bytes as function 36h reports them: 512-byte sectors, the
// smallest cluster (up to 64 sectors) that expresses the free bytes, counts
// clamped to 16 bits. At most 2 GiB - 32 KiB, so the core's signed 32-bit
// product of the three fields cannot overflow.
wm::DiskFree DiskFreeOf(uint64_t freeBytes, uint64_t totalBytes);

// ---- Errors ----
// The DOS error, negated, for a host errno value; a missing entry is
// "path not found" when the caller was creating it.
int16_t DosFailure(int err, Want want);

// ---- Programs ----
// What COMSPEC names when the environment has none: the PC's own
// interpreter, which carries out "/c PROGRAM ARGS >NUL" itself. No DOS path
// can name a real file so ("<" and ">" are not DOS name characters).
extern const char kBuiltinShell[];

}  // namespace wm::host
