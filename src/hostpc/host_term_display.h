// Video memory presented on the terminal: only the cells that changed since
// the last presentation are sent. The benchmarks measure what it sends.
#pragma once

#include "hostpc/host_term_caps.h"
#include "hostpc/host_term_output.h"
#include "pc/pc.h"

namespace wm::host {

constexpr int kEnlargeRows = 25;
constexpr int kEnlargeCols = 80;
extern const char kEnlargeMessage[];
// The xterm window-size request ("CSI 8 ; rows ; cols t"), which most
// emulators honour: a smaller terminal is asked to grow, and put back at the
// end when it did.
struct SizeRequest {
    bool asked = false;
    int rows = 0, cols = 0;          // what was asked for
    int oldRows = 0, oldCols = 0;    // the size before
};

struct Display {
    OutBuf out;  // out.fd < 0: nothing is drawn
    TermCaps caps;
    bool takenOver = false;    // the screen is drawn (before: console lines only)
    bool shadowValid = false;  // the terminal shows `shadow`
    bool sizeStale = true;     // the terminal's size must be asked again
    bool tooSmall = false;     // the enlarge message is shown instead
    bool decSet = false;       // the DEC line-drawing set is in force
    int sgrAttr = -1;          // the attribute in force, -1 unknown
    int cursorRow = -1;        // where the terminal's cursor stands, -1 unknown
    int cursorCol = -1;
    int cursorShown = -1;      // 1 shown, 0 hidden, -1 unknown
    int rows = 0, cols = 0;    // the terminal's size, 0 unknown
    SizeRequest grow;
    long long lastPresentMs = -1000000;
    uint8_t shadow[wm::kVideoBytes];  // valid only with shadowValid
};

// Sends the cells that differ from the shadow (all of them, after clearing,
// when the shadow is not valid) and places and shows or hides the cursor.
// Nothing before the screen was taken over or without a terminal; the
// enlarge message when the terminal is smaller than 80 x 25.
void Present(Display& d, const uint8_t* video, int cursorRow, int cursorCol, bool cursorVisible);

// True while a drawn screen cannot be seen (the enlarge message stands in
// its place): keys typed then are held. Asks the terminal's size afresh, as
// not every terminal reports a change.
bool ScreenHidden(Display& d);

// What ends the presentation: the character set and colours reset, the
// cursor at (row, col) and shown, or below the 25 rows when row is 25 or
// more, the terminal's size put back; or, when no screen was drawn, the
// console lines at the terminal's cursor. Writes into `o` (a buffer of its
// own in a signal handler) and flushes. True when the console lines end
// inside a line.
bool EndPresentation(const Display& d, OutBuf& o, const uint8_t* video, int row, int col);

}  // namespace wm::host
