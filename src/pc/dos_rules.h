// DOS's rules for what may be done to an existing entry by its attributes,
// the same on every PC and decided before its disk is asked (on the host
// they hold for root as well): a read-only file may be read and renamed but
// not written, created over or deleted, as DOS's 3Dh, 3Ch, 41h and 56h
// have it; a directory is no file to any of them.
#pragma once

#include "pc/pc.h"

namespace wm {

enum class EntryUse : uint8_t { kRead, kWrite, kDelete, kRename };

// 0 when DOS allows it, else -kErrAccessDenied; attr as 43h reports the
// entry (kAttrDirectory for a directory).
constexpr int16_t DosRefusal(EntryUse use, uint8_t attr) {
    if ((attr & kAttrDirectory) != 0) return -kErrAccessDenied;
    const bool changesData = use == EntryUse::kWrite || use == EntryUse::kDelete;
    return changesData && (attr & kAttrReadOnly) != 0 ? int16_t(-kErrAccessDenied) : int16_t(0);
}

}  // namespace wm
