// Directory searches (4Eh, 4Fh) over host folders. A search goes on from the
// key it last returned, so the folder is read again on every step: nothing
// needs to be held per match, the order is the stable order by DOS name, and
// entries deleted between two steps (as the installer does) change nothing.
#include "hostpc/host_dos_find.h"

#include <dirent.h>
#include <string.h>

#include "hostpc/host_dos_convert.h"
#include "hostpc/host_dos_names.h"
#include "hostpc/host_dos_paths.h"
#include "hostpc/host_pc.h"
#include "pc/dos_rules.h"
#include "hostpc/host_sys.h"

namespace wm::host {

namespace {

// Only files and directories are DOS's; host files are never hidden or system.
bool Wanted(const SearchSpec& query, const struct stat& st) {
    return (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && DosSearchFinds(DosAttrOf(st), query.attr);
}

bool StatIn(const SearchSpec& query, const char* name, struct stat& st) {
    char path[kHostPathMax];
    size_t len = StartPath(path, query.dir);
    return AppendComponent(path, len, name, strlen(name)) && gSys.stat(path, &st) == 0;
}

void Take(Match& out, const char* key, const char* hostName) {
    memcpy(out.key, key, strlen(key) + 1);
    memcpy(out.hostName, hostName, strlen(hostName) + 1);
}

// The exact name: one match at most, whatever its form.
bool ExactMatch(const SearchSpec& query, Match& out) {
    char path[kHostPathMax];
    size_t len = StartPath(path, query.dir);
    const size_t folder = len;
    if (!Lookup(path, len, query.pattern, out.st) || !Wanted(query, out.st)) return false;
    const char* hostName = path + folder + 1;
    DosNameOf(hostName, out.key);
    memcpy(out.hostName, hostName, strlen(hostName) + 1);
    return true;
}

// The first entry whose key comes after `after`, of whatever kind. Host
// names that differ only in case share a DOS name; the one the name itself
// resolves to stands for them (the spelling in upper case, else the first).
bool ScanAfter(const SearchSpec& query, const char* after, Match& out) {
    if (query.dots) {
        for (const DosDot& dot : kDosDots) {
            char fcb[11];
            FcbPattern(dot.name, fcb);
            if (strcmp(dot.key, after) > 0 && FcbMatches(query.fcb, fcb) && StatIn(query, dot.name, out.st)) {
                Take(out, dot.key, dot.name);
                return true;
            }
        }
    }
    DIR* dir = gSys.opendir(query.dir);
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* e = gSys.readdir(dir)) {
        char fcb[11];
        if (!Fcb83(e->d_name, fcb) || !FcbMatches(query.fcb, fcb)) continue;
        char key[13];
        DosNameOf(e->d_name, key);
        if (strcmp(key, after) <= 0) continue;
        int order = found ? strcmp(key, out.key) : -1;
        if (order > 0) continue;
        if (order == 0 && (strcmp(out.hostName, key) == 0 ||
                           (strcmp(e->d_name, key) != 0 && strcmp(e->d_name, out.hostName) > 0))) {
            continue;
        }
        Take(out, key, e->d_name);
        found = true;
    }
    gSys.closedir(dir);
    if (found && !StatIn(query, out.hostName, out.st)) out.st.st_mode = 0;  // gone meanwhile: skipped
    return found;
}

// ---- The searches the DTAs carry on ----
// The DTA's reserved bytes hold the serial number of the search and its slot;
// a slot is reused for a new search when its own has ended or, failing
// that, when it is the one least recently used.
constexpr int kSlots = 8;
constexpr uint8_t kTag[2] = {'H', 'D'};

struct Slot {
    uint32_t serial;  // 0: free
    uint32_t used;
    SearchSpec query;
    char last[13];
};
Slot gSlots[kSlots];
uint32_t gClock;

Slot& SlotForNewSearch() {
    Slot* pick = &gSlots[0];
    for (Slot& s : gSlots) {
        if (s.serial == 0) return s;
        if (s.used < pick->used) pick = &s;
    }
    return *pick;
}

Slot* SlotOf(const wm::FindData& dta) {
    uint32_t serial = wm::GetLe32(dta.reserved);
    uint8_t index = dta.reserved[4];
    if (serial == 0 || index >= kSlots || memcmp(dta.reserved + 5, kTag, sizeof kTag) != 0) return nullptr;
    return gSlots[index].serial == serial ? &gSlots[index] : nullptr;
}

void Fill(wm::FindData& dta, const Match& m) {
    const bool dot = IsDosDotKey(m.key);
    dta.attr = DosAttrOf(m.st);
    DosDateTime(m.st.st_mtime, dta.date, dta.time);
    const uint64_t size = S_ISDIR(m.st.st_mode) ? 0 : uint64_t(m.st.st_size);
    dta.size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);  // DOS sizes are 32-bit
    const char* name = dot ? m.hostName : m.key;
    memset(dta.name, 0, sizeof dta.name);
    memcpy(dta.name, name, strlen(name));
}

}  // namespace

int16_t StartSearch(const char* dosPattern, uint8_t attr, SearchSpec& query) {
    Resolved r;
    if (Resolve(dosPattern, Want::kPattern, r) != 0 || r.Name()[0] == 0) return -kErrPathNotFound;
    const size_t folder = r.nameAt - 1;  // the "/" before the pattern
    if (folder == 0) {
        memcpy(query.dir, "/", 2);
    } else {
        memcpy(query.dir, r.host, folder);
        query.dir[folder] = 0;
    }
    struct stat st;
    if (gSys.stat(query.dir, &st) != 0 || !S_ISDIR(st.st_mode)) return -kErrPathNotFound;
    memcpy(query.pattern, r.Name(), strlen(r.Name()) + 1);
    FcbPattern(query.pattern, query.fcb);
    query.wild = HasWildcards(query.pattern) || strcmp(query.pattern, ".") == 0 || strcmp(query.pattern, "..") == 0;
    query.attr = attr;
    query.dots = (attr & kAttrDirectory) != 0 && strcmp(query.dir, gDrives.drive[r.drive].root) != 0;
    return 0;
}

bool NextMatch(const SearchSpec& query, const char* after, Match& out) {
    if (!query.wild) return after[0] == 0 && ExactMatch(query, out);
    char last[13];
    memcpy(last, after, strlen(after) + 1);
    while (ScanAfter(query, last, out)) {
        if (Wanted(query, out.st)) return true;
        memcpy(last, out.key, sizeof last);
    }
    return false;
}

void ResetSearches() {
    memset(gSlots, 0, sizeof gSlots);
    gClock = 0;
}

int16_t HostPc::DosFindFirst(const char* pattern, uint8_t attr, wm::FindData& dta) {
    memset(dta.reserved, 0, sizeof dta.reserved);
    SearchSpec query;
    if (int16_t e = StartSearch(pattern, attr, query)) return e;
    Match m;
    if (!NextMatch(query, "", m)) return -kErrNoMoreFiles;
    Fill(dta, m);
    if (!query.wild) return 0;  // an exact name has no next match
    Slot& slot = SlotForNewSearch();
    slot.serial = ++gClock;
    slot.used = slot.serial;
    slot.query = query;
    memcpy(slot.last, m.key, sizeof slot.last);
    wm::PutLe32(dta.reserved, slot.serial);
    dta.reserved[4] = uint8_t(&slot - gSlots);
    memcpy(dta.reserved + 5, kTag, sizeof kTag);
    return 0;
}

int16_t HostPc::DosFindNext(wm::FindData& dta) {
    Slot* slot = SlotOf(dta);
    if (slot == nullptr) return -kErrNoMoreFiles;
    Match m;
    if (!NextMatch(slot->query, slot->last, m)) {
        slot->serial = 0;
        return -kErrNoMoreFiles;
    }
    slot->used = ++gClock;
    memcpy(slot->last, m.key, sizeof slot->last);
    Fill(dta, m);
    return 0;
}

}  // namespace wm::host
