// Host facts as DOS reports them: attributes, file date and time, free
// space, and DOS errors from host errors.
#include "hostpc/host_dos_convert.h"

#include <errno.h>
#include <string.h>

#include "doslayer/dos_paths.h"

namespace wm::host {

uint8_t DosAttrOf(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return kAttrDirectory;
    return uint8_t(kAttrArchive | (ReadOnly(st) ? kAttrReadOnly : 0));
}

void DosDateTime(time_t seconds, uint16_t& date, uint16_t& time) {
    struct tm t;
    if (localtime_r(&seconds, &t) == nullptr || t.tm_year < 80) {
        date = (1 << 5) | 1;  // 1 January 1980, 00:00:00
        time = 0;
        return;
    }
    if (t.tm_year > 80 + 127) {
        date = uint16_t((127 << 9) | (12 << 5) | 31);  // 31 December 2107, 23:59:58
        time = uint16_t((23 << 11) | (59 << 5) | 29);
        return;
    }
    date = uint16_t(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    time = uint16_t((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

time_t HostTimeOf(uint16_t date, uint16_t time) {
    struct tm t;
    memset(&t, 0, sizeof t);
    t.tm_year = 80 + (date >> 9);
    t.tm_mon = ((date >> 5) & 15) - 1;
    t.tm_mday = date & 31;
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 63;
    t.tm_sec = (time & 31) * 2;
    t.tm_isdst = -1;  // whatever daylight saving time says on that date
    return mktime(&t);
}

wm::DiskFree DiskFreeOf(uint64_t freeBytes, uint64_t totalBytes, uint64_t blockBytes) {
    constexpr uint16_t kSector = 512;
    constexpr uint16_t kMost = 0xFFFF;
    constexpr uint16_t kDoubledUpTo = 64;  // sectors: the 32 KB cluster of DOS's biggest drives
    uint16_t sectors = 1, bytes = kSector;
    if (blockBytes % kSector == 0) {
        sectors = uint16_t(blockBytes / kSector > kMost ? kMost : blockBytes / kSector > 0 ? blockBytes / kSector : 1);
    } else if (blockBytes <= kMost) {
        bytes = uint16_t(blockBytes);  // an odd block size as it is
    } else {
        sectors = kMost;
    }
    // Beyond 65,535 clusters DOS reports bigger clusters rather than less
    // free space; they only make each file's rounding more careful.
    while (bytes == kSector && sectors * 2 <= kDoubledUpTo && freeBytes / (uint64_t(kSector) * sectors) > kMost)
        sectors = uint16_t(sectors * 2);
    const uint64_t cluster = uint64_t(bytes) * sectors;
    auto clusters = [cluster](uint64_t n) { return uint16_t(n / cluster > kMost ? kMost : n / cluster); };
    return wm::DiskFree{sectors, clusters(freeBytes), bytes, clusters(totalBytes)};
}

// ---- Errors ---------------------------------------------------------------------------------

int16_t DosFailure(int err, Want want) {
    switch (err) {
        case ENOENT: return wm::DosNameError(want == Want::kNew);
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return -kErrPathNotFound;
        case EMFILE:
        case ENFILE: return -kErrTooManyOpenFiles;
        case ENOMEM: return -kErrInsufficientMemory;
        case EXDEV: return -kErrNotSameDevice;
        case EIO: return -kErrGeneralFailure;
        default: return -kErrAccessDenied;  // EACCES, EPERM, EROFS, EEXIST, ENOSPC, EISDIR, EBUSY ...
    }
}

}  // namespace wm::host
