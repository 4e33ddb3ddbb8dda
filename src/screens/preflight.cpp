// What can be known before the first change: release names that cannot be
// replaced, and whether the files fit the drive in whole clusters. Either
// stops the installation while the old one still stands.
#include "install/state.h"
#include "payload/program_file.h"
#include "screens/screens.h"

namespace wm {

namespace {

// One copy serves every count (the DOS image is small).
[[gnu::noinline]] uint32_t Clusters(uint32_t bytes, uint32_t cluster) {
    return bytes / cluster + (bytes % cluster != 0 ? 1 : 0);
}

// Bit k-1 for entry k, 0 for any other name (upper case, as DOS gives it).
uint32_t EntryBit(const char* name) {
    for (int k = 0; k < kEntryCount; ++k) {
        const char* a = name;
        const char* b = EntryNames[k];
        while (*b != 0 && *a == *b) ++a, ++b;
        if (*a == 0 && *b == 0) return uint32_t(1) << k;
    }
    return 0;
}

// What the upgrade's clean-up will delete: the release names among it, and
// the clusters it frees. A read-only old program file stays, as its plain
// delete fails; pattern matches go whatever their attribute. (No release
// name ends in .WM?, so the DATA pattern adds clusters only.)
struct CleanUp {
    uint32_t entries = 0;
    int64_t clusters = 0;
};

CleanUp ScanCleanUp(uint32_t cluster) {
    constexpr int kNames = sizeof OldProgramFiles / sizeof *OldProgramFiles;
    constexpr int kPatterns = sizeof OldFilePatterns / sizeof *OldFilePatterns;
    CleanUp c;
    FindData found;
    for (int i = 0; i < kNames + kPatterns; ++i) {
        const bool plain = i < kNames;
        const char* pattern = plain ? OldProgramFiles[i] : OldFilePatterns[i - kNames];
        for (bool more = FindFirst(pattern, kAttrReadOnly | kAttrArchive, found); more; more = FindNext(found)) {
            if (plain && (found.attr & kAttrReadOnly) != 0) continue;
            c.entries |= EntryBit(plain ? pattern : found.name);  // an exact name may come in the host's spelling
            c.clusters += Clusters(found.size, cluster);
        }
    }
    return c;
}

[[noreturn]] void CannotReplace(const char* name, const char* what) {
    Text line = MakeText(name);
    Append(line, what);
    Append(line, " and run the installation again");
    FatalLineOnClearScreen(line);
}

}  // namespace

void CheckReleaseNames(bool upgrade) {
    const uint32_t removed = upgrade ? ScanCleanUp(1).entries : 0;
    FindData found;
    for (int k = 0; k < kEntryCount; ++k) {
        const char* name = EntryNames[k];
        if (!FindFirst(name, kAttrDirectory | kAttrHidden | kAttrSystem, found)) continue;
        // Neither the replacement nor the clean-up sees a hidden or system file.
        if ((found.attr & (kAttrDirectory | kAttrHidden | kAttrSystem)) != 0)
            CannotReplace(name, (found.attr & kAttrDirectory) != 0 ? " is a directory: move or rename it"
                                                                   : " is hidden or system: clear it with ATTRIB -H -S");
        if ((found.attr & kAttrReadOnly) != 0 && (removed >> k & 1) == 0)
            CannotReplace(name, " is read-only: clear its read-only attribute (ATTRIB -R)");
    }
}

uint32_t ClusterShortfall(bool cleanUp) {
    DiskFree space;
    if (!SpaceOfCurrentDrive(space)) return 0;  // no free space known: the byte rule fails on its own
    const uint32_t cluster = uint32_t(space.sectorsPerCluster) * space.bytesPerSector;
    if (cluster == 0) return 0;
    const CleanUp c = cleanUp ? ScanCleanUp(cluster) : CleanUp();
    const int64_t available = space.freeClusters + c.clusters;
    // Each entry's temporary file is written while the old file of its name
    // still stands, so the peak, not the end, decides. Last comes the
    // settings file's temporary (two lines, CR LF each) beside the old one.
    int64_t held = 0, peak = 0;
    FindData old;
    for (int k = 1; k <= kEntryCount + 1; ++k) {
        const bool entry = k <= kEntryCount;
        const int32_t size = entry ? EntrySize(k) : SourceDir.len + InstallDir.len + 4;
        held += Clusters(size > 0 ? uint32_t(size) : 0, cluster);
        if (held > peak) peak = held;
        if (entry && (c.entries >> (k - 1) & 1) == 0 && FindFirst(EntryNames[k - 1], kAttrArchive, old))
            held -= Clusters(old.size, cluster);
    }
    // Whole clusters round up to a kilobyte.
    return peak > available ? uint32_t((uint64_t(peak - available) * cluster + 1023) / 1024) : 0;
}

}  // namespace wm
