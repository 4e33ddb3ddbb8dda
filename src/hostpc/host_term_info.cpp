// Cursor addressing from the terminal's compiled terminfo entry.
#include "hostpc/host_term_info.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace wm::host {

namespace {

constexpr int kMagicLegacy = 0432;   // numbers of 16 bits
constexpr int kMagicWide = 01036;    // numbers of 32 bits (ncurses 6.1 on)
constexpr int kCupIndex = 10;        // cursor_address, in the fixed order of the string capabilities
constexpr size_t kMaxEntry = 32768;  // entries are a few kilobytes

int Le16(const uint8_t* p) { return int(int16_t(uint16_t(p[0] | (p[1] << 8)))); }

bool IsSet(const char* z) { return z != nullptr && z[0] != 0; }

// The entry of `term` under one directory: 1, 0 or -1 as EntryHasCursorAddress,
// -1 also when there is no such file.
int EntryUnder(const char* dir, const char* term) {
    char path[PATH_MAX];
    for (int hex = 0; hex < 2; ++hex) {
        const int n = hex ? snprintf(path, sizeof path, "%s/%02x/%s", dir, unsigned(uint8_t(term[0])), term)
                          : snprintf(path, sizeof path, "%s/%c/%s", dir, term[0], term);
        if (n < 0 || size_t(n) >= sizeof path) continue;
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        static uint8_t entry[kMaxEntry];
        size_t len = 0;
        for (ssize_t got; len < sizeof entry && (got = read(fd, entry + len, sizeof entry - len)) > 0;) len += size_t(got);
        close(fd);
        return EntryHasCursorAddress(entry, len);
    }
    return -1;
}

// Each directory of a colon-separated list; an empty one stands for the
// system's, as in ncurses.
int EntryInList(const char* list, const char* term) {
    char dir[PATH_MAX];
    for (const char* p = list;;) {
        const char* end = strchr(p, ':');
        const size_t n = end != nullptr ? size_t(end - p) : strlen(p);
        if (n > 0 && n < sizeof dir) {
            memcpy(dir, p, n);
            dir[n] = 0;
            const int found = EntryUnder(dir, term);
            if (found >= 0) return found;
        }
        if (end == nullptr) return -1;
        p = end + 1;
    }
}

}  // namespace

int EntryHasCursorAddress(const uint8_t* b, size_t n) {
    if (n < 12) return -1;
    const int magic = Le16(b);
    if (magic != kMagicLegacy && magic != kMagicWide) return -1;
    const int names = Le16(b + 2), bools = Le16(b + 4), numbers = Le16(b + 6), strings = Le16(b + 8);
    if (names < 0 || bools < 0 || numbers < 0 || strings < 0) return -1;
    size_t at = 12 + size_t(names) + size_t(bools);
    at += at & 1;  // the numbers start on an even byte
    at += size_t(numbers) * (magic == kMagicWide ? 4 : 2);
    if (strings <= kCupIndex) return 0;
    const size_t cup = at + size_t(kCupIndex) * 2;
    if (cup + 2 > n) return -1;
    return Le16(b + cup) >= 0 ? 1 : 0;  // -1 absent, -2 cancelled
}

bool AddressesCursor(const TermEnv& env) {
    const char* term = env.term;
    if (!IsSet(term)) return true;
    if (strcmp(term, "dumb") == 0) return false;
    if (strchr(term, '/') != nullptr || strcmp(term, "..") == 0) return true;  // no file name: nothing to ask
    int found = IsSet(env.terminfo) ? EntryUnder(env.terminfo, term) : -1;
    if (found < 0 && IsSet(env.home)) {
        char dir[PATH_MAX];
        const int n = snprintf(dir, sizeof dir, "%s/.terminfo", env.home);
        if (n > 0 && size_t(n) < sizeof dir) found = EntryUnder(dir, term);
    }
    if (found < 0 && IsSet(env.terminfoDirs)) found = EntryInList(env.terminfoDirs, term);
    if (found < 0) found = EntryInList("/etc/terminfo:/lib/terminfo:/usr/share/terminfo", term);
    return found != 0;
}

}  // namespace wm::host
