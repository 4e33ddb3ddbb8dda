// What a stopped run leaves, put right by the next one before it reads or
// replaces anything. A run replaces a file only through two names of its
// own (PutInPlace, ZipBackup): the successor is written as NAME.$$$, the
// old file set aside as NAME.$$@. Killed or cut off anywhere, it leaves at
// most those, and each tells what happened:
// - NAME.$$$ is a successor that never took its name: it is removed;
// - NAME.$$@ with NAME missing (or an archive cut short under it) was set
//   aside and its successor never came: it gets its name back;
// - NAME.$$@ with NAME whole was replaced: it is removed.
// Only the installer's own names are looked at, never a pattern, so a
// user's file is never taken for a leftover. Names that share a set-aside
// name (MCFILES.ZIP and MCFILES.LST) are replaced in their order here, so
// the set-aside file belongs to the first of them that is missing.
#include "install/state.h"
#include "payload/program_file.h"
#include "screens/screens.h"

namespace wm {

namespace {

// The names besides the release's: the settings and the backup. (The probe
// file of the installation-directory screen sees to its own leftover.)
constexpr int kOtherNames = 2;
constexpr int kOwnNames = kOtherNames + kEntryCount;

const char* OwnName(int i) {
    static const char* const kOthers[kOtherNames] = {kSettingsName, kBackupArchive};
    return i < kOtherNames ? kOthers[i] : EntryNames[i - kOtherNames];
}

// The part before the extension is the same: the names share their
// temporary and set-aside names.
bool SameStem(const char* a, const char* b) {
    while (*a == *b && *a != 0 && *a != '.') ++a, ++b;
    return (*a == 0 || *a == '.') && (*b == 0 || *b == '.');
}

bool Present(const Text& name) {
    FindData found;
    return FindFirst(name, kAttrArchive, found);
}

// An archive ends in its end record ("PK" 5 6, no comment, as the archiver
// writes it); one cut short does not. Any other name is whole once present:
// it only ever takes a complete, committed file.
bool Whole(const char* name) {
    FindData found;
    if (!FindFirst(name, kAttrArchive, found)) return false;
    if (name != kBackupArchive) return true;  // OwnName gives the constant itself
    constexpr uint16_t kEndRecord = 22;
    uint8_t end[kEndRecord] = {};
    const int16_t handle = HandleOpen(MakeText(name));
    const bool read = found.size >= kEndRecord && HandleSeek(handle, int32_t(found.size - kEndRecord)) &&
                      HandleRead(handle, kEndRecord, end) == kEndRecord;
    HandleClose(handle);
    return read && end[0] == 'P' && end[1] == 'K' && end[2] == 5 && end[3] == 6 && end[20] == 0 && end[21] == 0;
}

}  // namespace

void PutLeftoversRight() {
    for (int i = 0; i < kOwnNames; ++i) {
        const Text name = MakeText(OwnName(i));
        DeleteFile(TempName(name));
        const Text aside = AsideName(name);
        if (!Present(aside)) continue;
        int owner = i;
        while (owner < kOwnNames && (!SameStem(OwnName(owner), OwnName(i)) || Whole(OwnName(owner)))) ++owner;
        if (owner == kOwnNames) {
            DeleteFile(aside);  // replaced: each name sharing it is whole
            continue;
        }
        const Text real = MakeText(OwnName(owner));
        DeleteFile(real);  // an archive cut short; nothing when missing
        RenameFile(aside, real);
    }
}

}  // namespace wm
