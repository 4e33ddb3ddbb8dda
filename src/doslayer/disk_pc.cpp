// DOS's drive, directory and file services over a drive back-end.
// Sections: places and the path walk; drives and directories; files by
// name; files by handle; directory searches; the back-end's defaults.
#include "doslayer/disk_pc.h"

#include "doslayer/dos_paths.h"

namespace wm {

namespace {

// Bytes are compared as unsigned, so characters from 0x80 up sort after ASCII whatever the
// signedness of char. The order of a directory search rests on this.
int Compare(const char* a, const char* b) {
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return int(uint8_t(*a)) - int(uint8_t(*b));
}

bool Equal(const char* a, const char* b) { return Compare(a, b) == 0; }

// Cuts s to size - 1 bytes and ends it with a zero. size must be at least 1, since size - 1 is
// unsigned and would wrap.
void CopyText(char* out, const char* s, size_t size) {
    size_t n = CStrLen(s);
    if (n >= size) n = size - 1;
    CopyBytes(out, s, n);
    out[n] = 0;
}

bool IsDirectory(const DiskPlace& p) {
    return p.exists && !p.entry.odd && (p.entry.attr & kAttrDirectory) != 0;
}

constexpr uint8_t kSearchTag[2] = {'D', 'L'};  // marks a FindData this layer filled

}  // namespace

// The "/" and the closing zero count too: with len 3 and "GAME" the name goes to at[4], nameAt
// becomes 4 and len 8. When it does not fit, the place stays as it was.
bool DiskPlace::Append(const char* name, size_t n) {
    if (len + 1 + n >= sizeof at) return false;
    at[len] = '/';
    CopyBytes(at + len + 1, name, n);
    nameAt = len + 1;
    len += 1 + n;
    at[len] = 0;
    return true;
}

// ---- Places and the path walk --------------------------------------------------

// A drive's places as the shared path walk goes through them.
struct DiskWalk {
    DiskPc& pc;
    DiskPlace& p;
    bool making;
    char* pattern;  // where the last component goes when it is a pattern
    bool named = false;  // the place ends in a name looked up

    int16_t FromCurrent() {
        const char* cwd = pc.DriveCwd(p.drive);
        // A current directory that is not known fails only paths relative to it; a path from the
        // root does not need it.
        if (cwd == nullptr) return -kErrPathNotFound;
        // The whole current directory goes on as one piece, so nameAt may point at its first
        // component. Locate sets nameAt again when the path ends without a name looked up.
        return cwd[0] == 0 || p.Append(cwd, CStrLen(cwd)) ? int16_t(0) : int16_t(-kErrPathNotFound);
    }
    // Cuts the last component: "/GAME/SAVE" with rootLen 0 goes from len 10 to 5. The loop needs
    // no bound, because whatever follows the root prefix starts with "/". nameAt, exists and entry
    // stay as they were until Locate renews them.
    bool Up() {
        if (p.len == p.rootLen) return false;
        while (p.at[--p.len] != '/') {
        }
        p.at[p.len] = 0;
        return true;
    }
    int16_t Pattern(const char* part) {
        CopyText(pattern, part, kDosComponentMax + 1);
        return 0;
    }
    // A name as the drive keeps it: as given (no wildcard in it), else DOS's
    // 8.3 name; one it cannot be is no name to look for.
    int16_t Name(const char* part, bool last) {
        char canonical[13];
        const char* name = part;
        const bool usable = pc.DiskKeepsNames() ? !HasWildcards(part) : DosCanonicalName(part, canonical);
        // The last name's error depends on whether the call makes an entry or looks one up; a bad
        // name on the way there is always a missing path.
        if (!usable) return last ? DosNameError(making) : int16_t(-kErrPathNotFound);
        if (!pc.DiskKeepsNames()) name = canonical;
        // Cleared first, so that the flags tell of this component and not of the directory before
        // it.
        p.exists = p.link = false;
        if (const int16_t e = pc.DiskFind(p, name, false)) return e;
        // Tells Locate that DiskFind has already set nameAt and the entry, so the place needs no
        // DiskStat.
        named = last;
        // A last name that is not there still succeeds, with exists false: create needs that, and
        // the other calls test exists themselves. Before the last component only a directory will
        // do.
        return last || IsDirectory(p) ? int16_t(0) : int16_t(-kErrPathNotFound);
    }
};

// Walks path to the place it names: with pattern, the directory its last
// component (copied there, up to 255 characters) is to be searched in.
int16_t DiskPc::Locate(const char* path, PathUse want, DiskPlace& p, char* pattern) {
    // A null path is walked as an empty one.
    const char* s = path != nullptr ? path : "";
    const int drive = DosPathDrive(s, state_.current, [this](int d) { return DiskPresent(d); });
    if (drive < 0) return -kErrPathNotFound;
    p.drive = uint8_t(drive);
    p.exists = p.link = false;
    p.entry = DiskEntry{};
    DiskRoot(p);
    // Must follow DiskRoot, which writes the prefix measured here. With the three equal, IsRoot()
    // holds until a component is appended.
    p.rootLen = p.len = p.nameAt = CStrLen(p.at);
    if (pattern != nullptr) pattern[0] = 0;
    DiskWalk w{*this, p, want == PathUse::kNew, pattern};
    if (const int16_t e = DosWalkPath(s, pattern != nullptr, w)) return e;
    if (!w.named) {
        // A path that ends in a directory (the root, ".", "..") names it.
        p.nameAt = p.len;
        // Goes back to just after the last "/": "/GAME/SAVE" with len 10 gives nameAt 6. At the
        // root nameAt stays equal to len, which is what IsRoot() tests.
        if (p.len > p.rootLen) {
            while (p.at[p.nameAt - 1] != '/') --p.nameAt;
        }
        DiskStat(p);
    }
    return 0;
}

// A path that names an entry: a drive's root has none.
int16_t DiskPc::EntryAt(const char* path, PathUse use, DiskPlace& p) {
    if (const int16_t e = Locate(path, use, p)) return e;
    return p.IsRoot() ? int16_t(-kErrPathNotFound) : int16_t(0);
}

// ---- Drives and directories ------------------------------------------------------

void DiskPc::ResetDos(uint8_t currentDrive) {
    // All zeros is a valid start: each drive is at its root with a known directory, each handle is
    // closed, each search is free and the clock is at 0.
    FillBytes(&state_, 0, sizeof state_);
    state_.current = currentDrive;
}

// drive indexes the table unchecked, so it must be below kDriveCount. The directory is emptied
// before the length test: a path too long returns false and leaves the drive at its root, not in
// some directory a cut path would name.
bool DiskPc::SetDriveCwd(uint8_t drive, const char* below) {
    State::Cwd& cwd = state_.cwd[drive];
    cwd.lost = below == nullptr;
    cwd.at[0] = 0;
    if (below == nullptr) return true;
    if (CStrLen(below) >= sizeof cwd.at) return false;
    CopyText(cwd.at, below, sizeof cwd.at);
    return true;
}

const char* DiskPc::DriveCwd(uint8_t drive) const {
    return state_.cwd[drive].lost ? nullptr : state_.cwd[drive].at;
}

int DiskPc::NumberedDrive(uint8_t number) {
    return wm::NumberedDrive(number, state_.current, [this](int d) { return DiskPresent(d); });
}

uint8_t DiskPc::DosSelectDrive(uint8_t drive) {
    // A fault leaves the current drive alone; the drive count is returned either way.
    if (DiskCallBegins(DosCall::SelectDrive) == 0)
        state_.current = SelectedDrive(drive, state_.current, [this](int d) { return DiskPresent(d); });
    return kDriveCount;
}

uint8_t DiskPc::DosCurrentDrive() {
    DiskTouched();
    return state_.current;
}

bool DiskPc::DosFreeSpace(uint8_t drive, DiskFree& out) {
    const int16_t fault = DiskCallBegins(DosCall::FreeSpace);
    const int d = NumberedDrive(drive);
    if (fault == 0 && d >= 0 && DiskFreeSpace(d, out)) return true;
    // A fault, an absent drive and a failed query all end here, with the FFFFh that function 36h
    // gives for an invalid drive.
    out = DiskFree{0xFFFF, 0, 0, 0};
    return false;
}

int16_t DiskPc::DosDriveRemovable(uint8_t drive) {
    DiskTouched();
    const int d = NumberedDrive(drive);
    return d < 0 ? int16_t(-kErrInvalidDrive) : DiskRemovable(d);
}

int16_t DiskPc::DosMakeDir(const char* path) {
    // The back-end gives a fault as a positive DOS error; the calls return errors negated, so the
    // sign is turned here and in the calls below.
    if (const int16_t e = DiskCallBegins(DosCall::MakeDir)) return int16_t(-e);
    DiskPlace p;
    if (const int16_t e = EntryAt(path, PathUse::kNew, p)) return e;
    // A dangling link has exists false yet takes the name, so both flags are tested.
    if (p.exists || p.link) return -kErrAccessDenied;
    return DiskMakeDir(p);
}

int16_t DiskPc::DosChangeDir(const char* path) {
    if (const int16_t e = DiskCallBegins(DosCall::ChangeDir)) return int16_t(-e);
    DiskPlace p;
    // Any failure of the walk becomes 3 here, also the 2 that a bad last name would give.
    if (Locate(path, PathUse::kExisting, p) != 0 || !IsDirectory(p)) return -kErrPathNotFound;
    // Skips the root prefix and the "/" after it: rootLen 5 in "/data/GAME" leaves "GAME". At the
    // root there is no "/" to skip and the text is empty.
    const char* below = p.at + p.rootLen + (p.len > p.rootLen ? 1 : 0);
    char dos[kDosComponentMax + 1];
    // The DOS text is made only to see whether it fits; what is kept is the drive's own spelling,
    // which FromCurrent appends to later paths.
    if (!DiskDosText(below, dos, sizeof dos)) return -kErrPathNotFound;  // more than 47h could report
    // The result can be ignored: below is part of a DiskPlace path, and the current directory's
    // buffer is as large.
    SetDriveCwd(p.drive, below);
    return 0;
}

int16_t DiskPc::DosCurrentDir(uint8_t drive, char (&out)[256]) {
    // Set before the fault test, so out is a valid string on every return.
    out[0] = 0;
    if (const int16_t e = DiskCallBegins(DosCall::CurrentDir)) return int16_t(-e);
    const int d = NumberedDrive(drive);
    // An absent drive and a directory not known are answered alike, with 15.
    const char* cwd = d < 0 ? nullptr : DriveCwd(uint8_t(d));
    if (cwd == nullptr || !DiskDosText(cwd, out, sizeof out)) {
        out[0] = 0;
        return -kErrInvalidDrive;
    }
    return 0;
}

// ---- Files by name ------------------------------------------------------------------

int16_t DiskPc::DosCreate(const char* path, uint8_t attr) {
    if (const int16_t e = DiskCallBegins(DosCall::Create)) return int16_t(-e);
    // Looked for before the path is walked, so a full table is reported even for a bad path. The
    // slot is not taken until the file is open.
    const int16_t handle = FreeHandle();
    if (handle < 0) return handle;
    DiskPlace p;
    if (const int16_t e = EntryAt(path, PathUse::kNew, p)) return e;
    if (p.link) return -kErrAccessDenied;  // never written through
    if (p.exists) {
        if (const int16_t refused = DosRefusal(EntryUse::kWrite, p.entry.attr)) return refused;
    }
    // Attribute bits that cannot be set are dropped without an error, whereas DosSetAttr refuses
    // them.
    if (const int16_t e = DiskOpen(handle, p, kOpenReadWrite, true, attr & kDosSettableAttrs)) return e;
    // Filled only after DiskOpen succeeds, so a failure leaves the slot free. written starts true
    // because creating or truncating already changed the file.
    state_.handles[handle] = Handle{true, true, true, false, false, p.drive, 0, 0, 0};
    return handle;
}

int16_t DiskPc::DosOpen(const char* path, uint8_t mode) {
    if (const int16_t e = DiskCallBegins(DosCall::Open)) return int16_t(-e);
    // The low three bits are the access and the rest is dropped: mode 42h gives access 2. Values 3
    // to 7 are refused with 12.
    const uint8_t access = mode & 0x07;
    if (access > kOpenReadWrite) return -kErrInvalidAccess;
    const int16_t handle = FreeHandle();
    if (handle < 0) return handle;
    DiskPlace p;
    if (const int16_t e = EntryAt(path, PathUse::kExisting, p)) return e;
    if (!p.exists) return -kErrFileNotFound;
    const bool write = access != kOpenRead;
    if (const int16_t refused = DosRefusal(write ? EntryUse::kWrite : EntryUse::kRead, p.entry.attr)) return refused;
    // Only writing through a link is refused; one that leads to a file may be opened for reading.
    if (write && p.link) return -kErrAccessDenied;
    // The sharing bits have nothing to share with: one program runs.
    if (const int16_t e = DiskOpen(handle, p, access, false, 0)) return e;
    state_.handles[handle] = Handle{true, access != kOpenWrite, write, false, false, p.drive, 0, 0, 0};
    return handle;
}

// A link goes as the entry it is, dangling or not; what it points to is
// never touched.
int16_t DiskPc::DosDelete(const char* path) {
    if (const int16_t e = DiskCallBegins(DosCall::Delete)) return int16_t(-e);
    DiskPlace p;
    if (const int16_t e = EntryAt(path, PathUse::kExisting, p)) return e;
    if (!p.exists && !p.link) return -kErrFileNotFound;
    // A link skips the attribute test, so a read-only attribute does not keep it from being
    // deleted.
    if (!p.link) {
        if (const int16_t refused = DosRefusal(EntryUse::kDelete, p.entry.attr)) return refused;
    }
    return DiskRemove(p);
}

int16_t DiskPc::DosGetAttr(const char* path) {
    if (const int16_t e = DiskCallBegins(DosCall::GetAttr)) return int16_t(-e);
    DiskPlace p;
    if (const int16_t e = EntryAt(path, PathUse::kExisting, p)) return e;
    if (!p.exists || p.entry.odd) return -kErrFileNotFound;
    // An attribute fits in 8 bits, so it is never negative and cannot be taken for an error.
    return p.entry.attr;
}

int16_t DiskPc::DosSetAttr(const char* path, uint8_t attr) {
    if (const int16_t e = DiskCallBegins(DosCall::SetAttr)) return int16_t(-e);
    DiskPlace p;
    if (const int16_t e = EntryAt(path, PathUse::kExisting, p)) return e;
    if (!p.exists || p.entry.odd) return -kErrFileNotFound;
    // Tested after the lookup: a missing file gives 2 even when the attribute is bad as well.
    if ((attr & ~kDosSettableAttrs) != 0) return -kErrAccessDenied;
    return DiskSetAttr(p, attr);
}

int16_t DiskPc::DosRename(const char* from, const char* to) {
    if (const int16_t e = DiskCallBegins(DosCall::Rename)) return int16_t(-e);
    // Each place holds a path buffer of kDiskPathMax bytes, so this call needs over 8 KB of stack.
    DiskPlace a, b;
    if (const int16_t e = EntryAt(from, PathUse::kExisting, a)) return e;
    if (!a.exists && !a.link) return -kErrFileNotFound;
    if (const int16_t e = EntryAt(to, PathUse::kNew, b)) return e;
    // Both paths are walked first, so an error in either comes before the one for different
    // drives.
    if (a.drive != b.drive) return -kErrNotSameDevice;
    if (!a.link) {
        if (const int16_t refused = DosRefusal(EntryUse::kRename, a.entry.attr)) return refused;
    }
    // On a drive that keeps names, "Game.sav" to "GAME.SAV" returns 0 and the old spelling stays.
    // On a drive of 8.3 names any target that exists gives 5, the source itself included.
    if (b.exists || b.link) {
        // The same file under a name that differs only in case: nothing to do.
        const bool same = DiskKeepsNames() && a.exists && b.exists && DiskSame(a, b);
        return same ? int16_t(0) : int16_t(-kErrAccessDenied);
    }
    return DiskRename(a, b);
}

// ---- Files by handle ------------------------------------------------------------------

DiskPc::Handle* DiskPc::HandleOf(int16_t handle) {
    // IsFileHandle must come first, since handle then indexes the table.
    if (!IsFileHandle(handle) || !state_.handles[handle].open) return nullptr;
    return &state_.handles[handle];
}

const DiskPc::Handle* DiskPc::OpenHandle(int16_t handle) const {
    return IsFileHandle(handle) && state_.handles[handle].open ? &state_.handles[handle] : nullptr;
}

int DiskPc::OpenHandleCount() const {
    int n = 0;
    for (const Handle& h : state_.handles) n += h.open ? 1 : 0;
    return n;
}

void DiskPc::ForgetOpenFiles() {
    // DiskClose is not called for these handles. The clock is kept, unlike in ResetDos, so later
    // searches get new serials and a FindData from before matches none of them.
    FillBytes(state_.handles, 0, sizeof state_.handles);
    FillBytes(state_.searches, 0, sizeof state_.searches);
}

int16_t DiskPc::FreeHandle() {
    return DosFreeHandle([this](int16_t h) { return state_.handles[h].open; });
}

int16_t DiskPc::DosClose(int16_t handle) {
    if (const int16_t e = DiskCallBegins(DosCall::Close)) return int16_t(-e);
    Handle* h = HandleOf(handle);
    if (h == nullptr) return -kErrInvalidHandle;
    // The back-end sees the handle before it is cleared, as it needs written, stamped and the date
    // and time. The slot is freed even when closing fails, so a second close gives 6.
    const int16_t result = DiskClose(handle, *h);
    *h = Handle{};
    return result;
}

int32_t DiskPc::DosRead(int16_t handle, uint16_t count, void* buf) {
    if (const int16_t e = DiskCallBegins(DosCall::Read)) return -e;
    Handle* h = HandleOf(handle);
    if (h == nullptr) return -kErrInvalidHandle;
    if (!h->canRead) return -kErrAccessDenied;
    const int32_t n = DiskRead(handle, h->pointer, count, buf);
    // Moves by what was read, not by what was asked: a count of 100 with 30 bytes left moves it
    // 30. An error or the end of the file leaves it in place.
    if (n > 0) h->pointer += uint32_t(n);
    return n;
}

int32_t DiskPc::DosWrite(int16_t handle, uint16_t count, const void* buf) {
    if (const int16_t e = DiskCallBegins(DosCall::Write)) return -e;
    Handle* h = HandleOf(handle);
    if (h == nullptr) return -kErrInvalidHandle;
    if (!h->canWrite) return -kErrAccessDenied;
    // Set before the write, so a write that fails or has a count of 0 marks the file too.
    h->written = true;
    const int32_t n = DiskWrite(handle, h->pointer, count, buf);
    if (n > 0) h->pointer += uint32_t(n);
    return n;
}

int32_t DiskPc::DosSeek(int16_t handle, int32_t offset, uint8_t method) {
    if (const int16_t e = DiskCallBegins(DosCall::Seek)) return -e;
    Handle* h = HandleOf(handle);
    if (h == nullptr) return -kErrInvalidHandle;
    uint32_t base = 0;
    switch (method) {
        case 0: break;
        case 1: base = h->pointer; break;
        case 2:
            // The back-end puts the size into base; on an error the pointer has not been changed
            // yet.
            if (const int16_t e = DiskSize(handle, base)) return e;
            break;
        default: return -kErrInvalidFunction;
    }
    // Past the end a read gives 0 bytes and a write fills the gap.
    h->pointer = base + uint32_t(offset);
    // The sum is taken modulo 2^32: pointer 10 with method 1 and offset -4 gives 6, while pointer
    // 0 and offset -1 gives FFFFFFFFh, returned as -1.
    return int32_t(h->pointer);
}

int16_t DiskPc::DosCommit(int16_t handle) {
    if (const int16_t e = DiskCallBegins(DosCall::Commit)) return int16_t(-e);
    return HandleOf(handle) == nullptr ? int16_t(-kErrInvalidHandle) : DiskCommit(handle);
}

int16_t DiskPc::DosSetFileTime(int16_t handle, uint16_t time, uint16_t date) {
    if (const int16_t e = DiskCallBegins(DosCall::SetFileTime)) return int16_t(-e);
    Handle* h = HandleOf(handle);
    if (h == nullptr) return -kErrInvalidHandle;
    // Only noted here; DiskClose gets it with the handle. Write access is not required, and a
    // second call replaces the first.
    h->stamped = true;
    h->date = date;
    h->time = time;
    return 0;
}

// ---- Directory searches -------------------------------------------------------------
// A search goes on from the key it last gave, so the directory is read again
// on every step: nothing is held per match, the order is the one of
// dos_rules.h, and entries deleted between two steps change nothing.

namespace {

// The entry of a directory whose key comes first after `after`. Names that
// differ only in case share a key; the one spelt as the key stands for them,
// else the first by name.
struct Scan {
    // The pattern as 11 blank-padded bytes, with no closing zero.
    const char* fcb;
    // Keys up to and including this one are passed over; "" lets the search start at the first.
    const char* after;
    // While this is false, key and dosName hold nothing of use.
    bool found;
    char key[13];
    char dosName[kDosComponentMax + 1];
};

// DiskList calls this for each entry, and one pass keeps the smallest key above `after`. No list
// is stored, and the result does not depend on the order in which the back-end names its entries.
void Consider(void* search, const char* dosName) {
    Scan& s = *static_cast<Scan*>(search);
    char fcb[11], key[13];
    if (!Fcb83(dosName, fcb) || !FcbMatches(s.fcb, fcb)) return;
    DosNameOf(dosName, key);
    if (Compare(key, s.after) <= 0) return;
    const int order = s.found ? Compare(key, s.key) : -1;
    if (order > 0) return;
    // "save.dat" and "Save.dat" share the key SAVE.DAT, and "Save.dat" wins because "S" sorts
    // before "s". If "SAVE.DAT" is there too it wins over both, being spelt as the key.
    if (order == 0 && (Equal(s.dosName, key) || (!Equal(dosName, key) && Compare(dosName, s.dosName) > 0))) return;
    CopyText(s.key, key, sizeof s.key);
    CopyText(s.dosName, dosName, sizeof s.dosName);
    s.found = true;
}

}  // namespace

void DiskPc::Fill(FindData& dta, const char* name, const DiskEntry& entry) {
    dta.attr = entry.attr;
    dta.date = entry.date;
    dta.time = entry.time;
    dta.size = (entry.attr & kAttrDirectory) != 0 ? 0 : entry.size;
    // The whole field is cleared, so nothing of a longer name from the step before is left behind
    // the new one.
    FillBytes(dta.name, 0, sizeof dta.name);
    CopyText(dta.name, name, sizeof dta.name);
}

bool DiskPc::NextMatch(Search& s, const char* after, FindData& dta) {
    if (s.dots) {
        // They are the directory's own entries, dated as it is.
        for (const DosDot& dot : kDosDots) {
            char fcb[11];
            FcbPattern(dot.name, fcb);
            // A key not above `after` was given in an earlier step. Recording dot.key in s.last is
            // what moves the search on to the next.
            if (Compare(dot.key, after) > 0 && FcbMatches(s.fcb, fcb)) {
                CopyText(s.last, dot.key, sizeof s.last);
                Fill(dta, dot.name, s.dir.entry);
                // Replaces the attribute Fill copied: a dot entry shows as a plain directory even
                // when the directory itself is hidden or read-only.
                dta.attr = kAttrDirectory;
                return true;
            }
        }
    }
    Scan scan{s.fcb, after, false, "", ""};
    char last[13];
    // A copy of its own, because Consider overwrites scan.key while it still compares against
    // scan.after.
    CopyText(last, after, sizeof last);
    // Each pass takes the next key in order. After A.TXT, with B.TXT hidden and not asked for, the
    // first pass finds B.TXT and skips it, and the second finds C.TXT. The key rises each time, so
    // the loop ends.
    for (;;) {
        scan.after = last;
        scan.found = false;
        if (!DiskList(s.dir, Consider, &scan) || !scan.found) return false;
        // DiskFind appends the name to the place it is given, so it gets a copy and s.dir goes on
        // naming the directory.
        DiskPlace p = s.dir;
        // Must come before the tests below: their `continue` would otherwise find the same entry
        // forever.
        CopyText(last, scan.key, sizeof last);
        // One gone meanwhile, or of a kind not asked for, is passed over.
        if (DiskFind(p, scan.dosName, true) != 0 || !p.exists || p.entry.odd ||
            !DosSearchFinds(p.entry.attr, s.attr))
            continue;
        CopyText(s.last, scan.key, sizeof s.last);
        Fill(dta, scan.key, p.entry);
        return true;
    }
}

int16_t DiskPc::DosFindFirst(const char* pattern, uint8_t attr, FindData& dta) {
    if (const int16_t e = DiskCallBegins(DosCall::FindFirst)) return int16_t(-e);
    // Leaves serial 0 in dta, so after a failed search or an exact name DosFindNext answers 18.
    FillBytes(dta.reserved, 0, sizeof dta.reserved);
    // Built apart from the table, so a search that finds nothing pushes no running one out.
    Search s{};
    char part[kDosComponentMax + 1];
    if (Locate(pattern, PathUse::kExisting, s.dir, part) != 0 || part[0] == 0 || !IsDirectory(s.dir))
        return -kErrPathNotFound;
    // These go the way of a pattern, since only NextMatch gives the dot entries.
    const bool dots = Equal(part, ".") || Equal(part, "..");
    if (!HasWildcards(part) && !dots) {
        // An exact name: the one entry it names, in whatever form.
        char canonical[13];
        const bool usable = DiskKeepsNames() || DosCanonicalName(part, canonical);
        DiskPlace& p = s.dir;
        // p is s.dir itself, and DiskFind turns it from the directory into the entry. That does no
        // harm, as s is not kept for an exact name.
        if (!usable || DiskFind(p, DiskKeepsNames() ? part : canonical, false) != 0 || !p.exists ||
            p.entry.odd || !DosSearchFinds(p.entry.attr, attr))
            return -kErrNoMoreFiles;
        char dos[kDosComponentMax + 1], name[13];
        if (!DiskDosText(p.Name(), dos, sizeof dos)) return -kErrNoMoreFiles;
        DosNameOf(dos, name);
        Fill(dta, name, p.entry);
        return 0;  // and no next one
    }
    FcbPattern(part, s.fcb);
    s.attr = attr;
    s.dots = (attr & kAttrDirectory) != 0 && !s.dir.IsRoot();
    if (!NextMatch(s, "", dta)) return -kErrNoMoreFiles;
    // A slot whose search has ended, else the one least recently used.
    Search* slot = &state_.searches[0];
    for (Search& each : state_.searches) {
        if (each.serial == 0) {
            slot = &each;
            break;
        }
        // With used values 5, 3 and 9 the slot holding 3 gives way. A free slot ends the loop
        // before age counts.
        if (each.used < slot->used) slot = &each;
    }
    *slot = s;
    // The new serial cuts off the search that held the slot before: its FindData carries the old
    // number and no longer matches.
    slot->serial = slot->used = ++state_.clock;
    // dta holds only a ticket: the serial in bytes 0 to 3, the slot in byte 4 and the tag in bytes
    // 5 and 6. The search itself stays in state_.
    PutLe32(dta.reserved, slot->serial);
    dta.reserved[4] = uint8_t(slot - state_.searches);
    CopyBytes(dta.reserved + 5, kSearchTag, sizeof kSearchTag);
    return 0;
}

int16_t DiskPc::DosFindNext(FindData& dta) {
    if (const int16_t e = DiskCallBegins(DosCall::FindNext)) return int16_t(-e);
    const uint32_t serial = GetLe32(dta.reserved);
    const uint8_t index = dta.reserved[4];
    // dta comes back from the caller and may hold anything, so index is tested before it is used
    // on the table.
    if (serial == 0 || index >= kSearches || dta.reserved[5] != kSearchTag[0] || dta.reserved[6] != kSearchTag[1] ||
        state_.searches[index].serial != serial)
        return -kErrNoMoreFiles;
    Search& s = state_.searches[index];
    char after[13];
    CopyText(after, s.last, sizeof after);
    if (!NextMatch(s, after, dta)) {
        // Frees the slot. dta still carries the old serial, which is not 0, so a further call
        // fails the match and gives 18 again.
        s.serial = 0;
        return -kErrNoMoreFiles;
    }
    // Only used moves on; serial must stay, as dta refers to it.
    s.used = ++state_.clock;
    return 0;
}

// ---- The back-end's defaults: a machine without drives -----------------------------

int16_t DiskPc::DiskCallBegins(DosCall) { return 0; }
void DiskPc::DiskTouched() {}
bool DiskPc::DiskPresent(int) { return false; }
bool DiskPc::DiskKeepsNames() { return false; }
// An empty prefix: rootLen is 0 and paths start with "/".
void DiskPc::DiskRoot(DiskPlace& place) { place.at[0] = 0; }
int16_t DiskPc::DiskFind(DiskPlace&, const char*, bool) { return -kErrPathNotFound; }
void DiskPc::DiskStat(DiskPlace& place) { place.exists = false; }
// With this answer DosChangeDir gives 3 and DosCurrentDir 15.
bool DiskPc::DiskDosText(const char*, char*, size_t) { return false; }
// NextMatch takes false as the end of the search, so a directory that cannot be read looks like
// one without matches.
bool DiskPc::DiskList(const DiskPlace&, DiskSeen, void*) { return false; }
int16_t DiskPc::DiskMakeDir(const DiskPlace&) { return -kErrAccessDenied; }
int16_t DiskPc::DiskRemove(const DiskPlace&) { return -kErrAccessDenied; }
bool DiskPc::DiskSame(const DiskPlace&, const DiskPlace&) { return false; }
int16_t DiskPc::DiskRename(const DiskPlace&, const DiskPlace&) { return -kErrAccessDenied; }
int16_t DiskPc::DiskSetAttr(const DiskPlace&, uint8_t) { return -kErrAccessDenied; }
// While this refuses, DosCreate and DosOpen fill no slot, so the handle calls stop at HandleOf
// with 6 before they reach the defaults below.
int16_t DiskPc::DiskOpen(int16_t, const DiskPlace&, uint8_t, bool, uint8_t) { return -kErrAccessDenied; }
int32_t DiskPc::DiskRead(int16_t, uint32_t, uint16_t, void*) { return -kErrInvalidHandle; }
int32_t DiskPc::DiskWrite(int16_t, uint32_t, uint16_t, const void*) { return -kErrInvalidHandle; }
int16_t DiskPc::DiskSize(int16_t, uint32_t&) { return -kErrInvalidHandle; }
int16_t DiskPc::DiskCommit(int16_t) { return -kErrInvalidHandle; }
int16_t DiskPc::DiskClose(int16_t, const Handle&) { return 0; }
bool DiskPc::DiskFreeSpace(int, DiskFree&) { return false; }
int16_t DiskPc::DiskRemovable(int) { return -kErrInvalidFunction; }

}  // namespace wm
