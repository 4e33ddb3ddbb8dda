// DOS's rules for entries by their attributes, the same on every PC and
// decided before its disk is asked (on the host they hold for root as
// well): what may be done to a read-only file or a directory, which
// attributes a program may set, which entries a search finds and in which
// order, and which handle an open gets.
#pragma once

#include "pc/machine.h"
#include "pc/pc.h"

namespace wm {

// A read-only file may be read and renamed but not written, created over or
// deleted, as DOS's 3Dh, 3Ch, 41h and 56h have it; a directory is no file
// to any of them.
enum class EntryUse : uint8_t { kRead, kWrite, kDelete, kRename };

// 0 when DOS allows it, else -kErrAccessDenied; attr as 43h reports the
// entry (kAttrDirectory for a directory).
constexpr int16_t DosRefusal(EntryUse use, uint8_t attr) {
    if ((attr & kAttrDirectory) != 0) return -kErrAccessDenied;
    const bool changesData = use == EntryUse::kWrite || use == EntryUse::kDelete;
    return changesData && (attr & kAttrReadOnly) != 0 ? int16_t(-kErrAccessDenied) : int16_t(0);
}

// What 43h may set; any other bit is refused with access denied.
constexpr uint8_t kDosSettableAttrs = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

// A hidden, system or directory entry is found only by a search that asks
// for that attribute (4Eh's CX); read-only and archive ones always.
constexpr bool DosSearchFinds(uint8_t entryAttr, uint8_t searchAttr) {
    constexpr uint8_t kOnlyWhenAsked = kAttrHidden | kAttrSystem | kAttrDirectory;
    return (entryAttr & kOnlyWhenAsked & ~searchAttr) == 0;
}

// A search goes through a directory in one order on every PC: a
// subdirectory's "." and ".." first, then its entries by DOS name; these
// keys sort the two dots below every name.
struct DosDot {
    const char* key;
    const char* name;
};
constexpr DosDot kDosDots[] = {{"\1", "."}, {"\2", ".."}};
constexpr bool IsDosDotKey(const char* key) { return (key[0] == '\1' || key[0] == '\2') && key[1] == 0; }

// A number that names a file's handle (not one of the standard devices').
constexpr bool IsFileHandle(int handle) { return handle >= kFirstFileHandle && handle < kHandleCount; }

// The handle an open or create gets: the lowest free one, or
// -kErrTooManyOpenFiles. inUse(h) tells whether handle h is open.
template <class InUse>
int16_t DosFreeHandle(InUse inUse) {
    for (int16_t h = kFirstFileHandle; h < kHandleCount; ++h) {
        if (!inUse(h)) return h;
    }
    return -kErrTooManyOpenFiles;
}

}  // namespace wm
