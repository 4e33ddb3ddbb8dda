// The DOS of a PC that has none of its own (the host and the simulated PC;
// the DOS PC asks a real one): INT 21h's drive, directory and file services
// with DOS's rules, written once, over a thin drive back-end each such PC
// supplies. The layer walks paths against each drive's current directory,
// decides names (8.3 or as given), refuses what the attributes forbid, holds
// the handles with their file pointers and the searches, and keeps one
// order for a directory search. The back-end only says what is on its
// disk and carries out what the layer has allowed.
//
// DOS's rules as the layer keeps them (DOS 3.3 behaviour unless noted):
// - A call that names a drive (select, free space, current directory)
//   treats an absent one as invalid (15, or false for 36h); a path on an
//   absent drive gives 3. 0Eh always reports 26 drives, as with LASTDRIVE=Z.
// - Paths (dos_paths.h): "X:" optional, "\" and "/" separate, "." and ".."
//   resolved by the text, never above the root (3); an empty component (a
//   doubled or trailing separator) gives 3, and so does a call on a name
//   when the path names a drive's root. A directory component must exist
//   (3). Names (dos_names.h): on a drive of 8.3 names each component is cut
//   to 8 and 3 characters and upper-cased, and one DOS refuses (a blank,
//   control character, * ? " / \ [ ] : | < > + = ; , or a second dot) names
//   nothing; a drive that keeps names as given takes any name but one with
//   a wildcard. A bad last name gives 2 to the calls that look an entry up
//   (open, delete, attributes, rename's source) and 3 to those that make
//   one (create, make directory, rename's target).
// - Attributes (dos_rules.h): write access to a read-only file, opening a
//   directory, creating over a read-only file or a directory, deleting
//   either, renaming a directory: 5; a read-only file may be renamed. 43h
//   sets read-only, hidden, system and archive only (else 5). A symbolic
//   link (a host's) is deleted and renamed as the entry it is and never
//   written through (5).
// - Handles: 0-4 are the standard devices and take no file operation here
//   (6); files get the lowest free of 5 to 19, then 4. Access 0, 1, 2 of the
//   open mode byte (else 12); a handle reads or writes only as opened (5).
//   Create opens for reading and writing whatever attribute it sets.
// - The file pointer is DOS's unsigned 32-bit pointer: a seek before the
//   start wraps (DOS does not refuse it) and 42h reports DX:AX read as a
//   signed value; reads there give 0. A seek method other than 0, 1, 2 gives
//   1. A write of 0 bytes cuts or extends the file to the pointer. 57h's
//   date and time are the drive's to record at close.
// - 4Eh/4Fh: wildcards only in the last component, matched field by field
//   on the blank-padded 8.3 form: "*" fills the rest of its field with "?",
//   "?" matches any character or the padding, and a pattern without a dot
//   has a blank extension. Only names an 8.3 entry can hold match a
//   wildcard; an exact name finds its one entry whatever its form. Normal
//   files are always found; hidden, system and directory entries only when
//   asked for. A subdirectory's "." and ".." come first when directories
//   are asked for, then the entries by DOS name. A missing directory gives
//   3, no match 18, and 4Fh after the last match 18. A search runs over the
//   live directory; eight go on at once, the least recently used giving way.
//
// The layer uses no heap and no C++ runtime, as the host PC may not.
#pragma once

#include "doslayer/dos_names.h"
#include "doslayer/dos_rules.h"
#include "pc/pc.h"

namespace wm {

// Every DOS call a PC may count or fail (the simulated PC's faults).
enum class DosCall : uint8_t {
    ReadKey, SelectDrive, FreeSpace, MakeDir, ChangeDir, Create, Open, Close, Read,
    Write, Delete, Seek, GetAttr, SetAttr, CurrentDir, Exec, FindFirst, FindNext,
    Rename, SetFileTime, Commit,
};

// An entry as the drive reports it.
struct DiskEntry {
    uint8_t attr;   // as 43h gives it, kAttrDirectory for a directory
    bool odd;       // neither file nor directory (a host's FIFO, device): no entry DOS can have
    uint32_t size;  // a file's, clamped to 32 bits
    uint16_t date, time;
};

// The most a drive's spelling of a path may take, its root included.
constexpr size_t kDiskPathMax = 4096;

// A place on a drive, as the layer's walk reaches it: `at` is the drive's
// own spelling of it, its root's prefix (rootLen bytes, "" where the drive
// has none) then "/" and a name for each component.
struct DiskPlace {
    uint8_t drive;
    bool exists;  // something is there: entry tells what
    bool link;    // a symbolic link stands there (a host's), dangling or not
    DiskEntry entry;
    size_t rootLen, len;
    size_t nameAt;  // where the last component starts; len for the root itself
    char at[kDiskPathMax];

    const char* Name() const { return at + nameAt; }
    bool IsRoot() const { return nameAt == len; }
    // Appends "/" and n bytes of name; false when it does not fit.
    bool Append(const char* name, size_t n);
};

// What a search is shown of each entry of a directory: its name as DOS
// spells it.
using DiskSeen = void (*)(void* search, const char* dosName);

class DiskPc : public Pc {
    enum class PathUse : uint8_t { kExisting, kNew };

public:
    uint8_t DosSelectDrive(uint8_t drive) override;
    uint8_t DosCurrentDrive() override;
    bool DosFreeSpace(uint8_t drive, DiskFree& out) override;
    int16_t DosMakeDir(const char* path) override;
    int16_t DosChangeDir(const char* path) override;
    int16_t DosCreate(const char* path, uint8_t attr) override;
    int16_t DosOpen(const char* path, uint8_t mode) override;
    int16_t DosClose(int16_t handle) override;
    int32_t DosRead(int16_t handle, uint16_t count, void* buf) override;
    int32_t DosWrite(int16_t handle, uint16_t count, const void* buf) override;
    int16_t DosDelete(const char* path) override;
    int32_t DosSeek(int16_t handle, int32_t offset, uint8_t method) override;
    int16_t DosGetAttr(const char* path) override;
    int16_t DosSetAttr(const char* path, uint8_t attr) override;
    int16_t DosCurrentDir(uint8_t drive, char (&out)[256]) override;
    int16_t DosFindFirst(const char* pattern, uint8_t attr, FindData& dta) override;
    int16_t DosFindNext(FindData& dta) override;
    int16_t DosRename(const char* from, const char* to) override;
    int16_t DosSetFileTime(int16_t handle, uint16_t time, uint16_t date) override;
    int16_t DosCommit(int16_t handle) override;
    int16_t DosDriveRemovable(uint8_t drive) override;

    // What the layer keeps for each open handle.
    struct Handle {
        bool open, canRead, canWrite;
        bool written;  // a write or truncation since the open
        bool stamped;  // 57h set the date and time below, for the close
        uint8_t drive;
        uint16_t date, time;
        uint32_t pointer;  // DOS's file pointer: 32 bits, wrapping
    };
    // A search find-next carries on (kept for as long as DOS would).
    struct Search {
        uint32_t serial;  // 0: free
        uint32_t used;
        uint8_t attr;
        bool dots;  // "." and ".." come first (a subdirectory, searched for directories)
        char fcb[11];
        char last[13];  // the key of the entry found last
        DiskPlace dir;
    };
    static constexpr int kSearches = 8;
    // The layer's state, which the PC keeps (one per machine).
    struct State {
        uint8_t current;
        struct Cwd {
            bool lost;  // not known (the host could not find its working directory)
            char at[kDiskPathMax];  // below the root, the drive's spelling, "/"-separated, "" at the root
        } cwd[kDriveCount];
        Handle handles[kHandleCount];
        Search searches[kSearches];
        uint32_t clock;
    };

    // Drives present from the back-end's start; every handle and search gone.
    void ResetDos(uint8_t currentDrive);
    // A drive's current directory in the drive's spelling below its root
    // (nullptr: not known); false when it does not fit.
    bool SetDriveCwd(uint8_t drive, const char* below);
    const char* DriveCwd(uint8_t drive) const;
    uint8_t CurrentDriveIndex() const { return state_.current; }
    void SetCurrentDriveIndex(uint8_t drive) { state_.current = drive; }
    const Handle* OpenHandle(int16_t handle) const;
    int OpenHandleCount() const;
    // Every handle and search forgotten, as after a crash; the files untouched.
    void ForgetOpenFiles();
    // The drive a DOS number names (0 = default, 1 = A:), or -1.
    int NumberedDrive(uint8_t number);
    // The place a DOS path names, as DOS's calls find it (making: the last
    // name may be new). 0 or -error.
    int16_t LocatePath(const char* path, bool making, DiskPlace& place) {
        return Locate(path, making ? PathUse::kNew : PathUse::kExisting, place);
    }

protected:
    explicit constexpr DiskPc(State& state) : state_(state) {}
    ~DiskPc() = default;

    // ---- The drive back-end ----------------------------------------------
    // Each call below answers 0 (or a count) or -DOS error, and is asked
    // only once the layer's rules allow it.
    // Before every counted DOS call: a fault to answer with, or 0.
    virtual int16_t DiskCallBegins(DosCall call);
    // Before an uncounted one (19h, 4408h).
    virtual void DiskTouched();
    virtual bool DiskPresent(int drive);
    // Whether the drive keeps names as they are given, found without case
    // (a host's), rather than cut to DOS's upper-case 8.3 names.
    virtual bool DiskKeepsNames();
    // place.at is set to the drive's root prefix.
    virtual void DiskRoot(DiskPlace& place);
    // Looks a DOS name up in the directory place names and appends the name
    // found to place (exists, link and entry set), else the name as given in
    // the drive's spelling (exists false). exact: only that very name. -3
    // when it does not fit, another -error when the drive could not look.
    virtual int16_t DiskFind(DiskPlace& place, const char* name, bool exact);
    // Fills exists and entry for the place as it stands (a directory the
    // walk ended in).
    virtual void DiskStat(DiskPlace& place);
    // The DOS spelling of a drive's path below its root, with "\"; false
    // when it needs more than size bytes.
    virtual bool DiskDosText(const char* below, char* out, size_t size);
    // Calls seen(search, name) for each entry of the directory, "." and ".."
    // aside; false when it cannot be read.
    virtual bool DiskList(const DiskPlace& dir, DiskSeen seen, void* search);
    virtual int16_t DiskMakeDir(const DiskPlace& place);
    virtual int16_t DiskRemove(const DiskPlace& place);
    // The two name the same entry (a name differing in case from its own).
    virtual bool DiskSame(const DiskPlace& a, const DiskPlace& b);
    virtual int16_t DiskRename(const DiskPlace& from, const DiskPlace& to);
    virtual int16_t DiskSetAttr(const DiskPlace& place, uint8_t attr);
    // Opens the file for handle: access as 3Dh's, or created (or
    // truncated) with attr when create.
    virtual int16_t DiskOpen(int16_t handle, const DiskPlace& place, uint8_t access, bool create, uint8_t attr);
    virtual int32_t DiskRead(int16_t handle, uint32_t at, uint16_t count, void* buf);
    // Writes what fits (fewer bytes on a full disk); a count of 0 cuts the
    // file at `at`.
    virtual int32_t DiskWrite(int16_t handle, uint32_t at, uint16_t count, const void* buf);
    virtual int16_t DiskSize(int16_t handle, uint32_t& size);  // the file's, clamped to 32 bits
    virtual int16_t DiskCommit(int16_t handle);
    // The handle's file closed; h tells what the layer knows of it.
    virtual int16_t DiskClose(int16_t handle, const Handle& h);
    virtual bool DiskFreeSpace(int drive, DiskFree& out);
    virtual int16_t DiskRemovable(int drive);

private:
    int16_t Locate(const char* path, PathUse want, DiskPlace& place, char* pattern = nullptr);
    int16_t EntryAt(const char* path, PathUse use, DiskPlace& place);
    Handle* HandleOf(int16_t handle);
    int16_t FreeHandle();
    bool NextMatch(Search& s, const char* after, FindData& dta);
    void Fill(FindData& dta, const char* name, const DiskEntry& entry);

    State& state_;
    friend struct DiskWalk;
};

}  // namespace wm
