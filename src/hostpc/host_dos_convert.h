// Host facts as DOS reports them: attributes, file date and time, free
// space, and DOS errors from host errors.
#pragma once

#include <stdint.h>
#include <sys/stat.h>
#include <time.h>

#include "hostpc/host_dos_paths.h"
#include "pc/pc.h"

namespace wm::host {

// Read-only is a file the owner may not write to.
inline bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }
// A file's DOS attributes: archive, and read-only; a directory's: 10h.
uint8_t DosAttrOf(const struct stat& st);
// DOS packed date and time of a host time, in local time, clamped to what
// DOS can hold (1980 to 2107).
void DosDateTime(time_t seconds, uint16_t& date, uint16_t& time);
// The host time of a DOS packed date and time taken as local time.
time_t HostTimeOf(uint16_t date, uint16_t time);
// Free and total bytes as function 36h reports them for a file system of
// blocks of blockBytes (statvfs's fragment size): a cluster of one block in
// 512-byte sectors, so the installer rounds each file as the disk does;
// doubled up to 32 KB while the free clusters would pass 16 bits, as DOS
// reports a big drive; counts clamped to 16 bits.
wm::DiskFree DiskFreeOf(uint64_t freeBytes, uint64_t totalBytes, uint64_t blockBytes);

// The DOS error, negated, for a host errno value; a missing entry is
// "path not found" when the caller was creating it.
int16_t DosFailure(int err, Want want);

}  // namespace wm::host
