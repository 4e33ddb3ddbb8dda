// How a DOS call's path is taken apart, the same on every PC before its
// drive is asked: "X:" names the drive (else the current one); a leading
// separator starts at its root, else at its current directory; "\" and "/"
// both separate; "." stays and ".." goes up, never above the root; an empty
// component (a doubled or trailing separator) names nothing. What a name
// means is the drive's to say.
#pragma once

#include "doslayer/dos_names.h"
#include "pc/pc.h"

namespace wm {

// The drive (0 = A:) a path names, p moved past its "X:"; -1 when that is
// no letter or present(drive) says the drive is absent.
template <class Present>
int DosPathDrive(const char*& p, int current, Present present) {
    int drive = current;
    if (p[0] != 0 && p[1] == ':') {
        const char letter = DosUpper(p[0]);
        if (letter < 'A' || letter > 'Z') return -1;
        drive = letter - 'A';
        p += 2;
    }
    return present(drive) ? drive : -1;
}

// The error for a last name that is not there or can be none (a wildcard,
// a character DOS refuses): "file not found" to a call that looks for it,
// "path not found" to one that makes it.
constexpr int16_t DosNameError(bool making) { return making ? -kErrPathNotFound : -kErrFileNotFound; }

// Walks the path after its drive through a drive's walker w, which offers
//   int16_t FromCurrent()  start at the current directory: 0 or -error
//   bool Up()              go to the parent; false at the root
//   int16_t Name(const char* name, bool last)   0 or -error
//   int16_t Pattern(const char* name)           the last one, taken as given
// (it starts at the root; Pattern only with lastIsPattern). A component
// longer than kDosComponentMax, more than any DOS path holds, names
// nothing. 0 or -error.
constexpr size_t kDosComponentMax = 255;

template <class Walker>
int16_t DosWalkPath(const char* p, bool lastIsPattern, Walker& w) {
    if (IsDosSeparator(*p)) {
        ++p;
    } else if (const int16_t e = w.FromCurrent(); e != 0) {
        return e;
    }
    for (bool more = *p != 0; more;) {
        const char* end = p;
        while (*end != 0 && !IsDosSeparator(*end)) ++end;
        const size_t n = size_t(end - p);
        const bool last = *end == 0;
        if (n == 0 || n > kDosComponentMax) return -kErrPathNotFound;
        char part[kDosComponentMax + 1];
        CopyBytes(part, p, n);
        part[n] = 0;
        const bool dot = part[0] == '.' && n == 1;
        const bool dots = part[0] == '.' && part[1] == '.' && n == 2;
        int16_t e = 0;
        if (last && lastIsPattern) {
            e = w.Pattern(part);
        } else if (dots) {
            if (!w.Up()) e = -kErrPathNotFound;
        } else if (!dot) {
            e = w.Name(part, last);
        }
        if (e != 0) return e;
        more = !last;
        p = end + (last ? 0 : 1);
    }
    return 0;
}

}  // namespace wm
