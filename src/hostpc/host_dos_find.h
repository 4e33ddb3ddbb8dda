// Directory searches for DOS patterns, in a fixed order of DOS names.
#pragma once

#include <sys/stat.h>

#include "hostpc/host_dos_paths.h"

namespace wm::host {

struct SearchSpec {
    char dir[kHostPathMax];  // host folder searched
    char pattern[256];       // the last component as given
    char fcb[11];            // its 11-byte form, when wild
    bool wild;
    bool dots;               // "." and ".." come back (a subdirectory searched for directories)
    uint8_t attr;            // search attribute
};
struct Match {
    char key[13];        // the order of the search: "\1" and "\2" for the dots, else the DOS name
    char hostName[256];  // the entry's name in the folder
    struct stat st;
};
// The entry after `after` (a key; "" from the start) in key order, or false.
// Only what the search attribute asks for comes back: files always,
// directories when it has 10h; other kinds of entry never.
bool NextMatch(const SearchSpec& query, const char* after, Match& out);
// Sets up a search for a DOS pattern; 0 or -3.
int16_t StartSearch(const char* dosPattern, uint8_t attr, SearchSpec& query);
// Forgets every search in progress.
void ResetSearches();

}  // namespace wm::host
