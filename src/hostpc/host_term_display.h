// Video memory presented on the terminal: only the cells that changed since
// the last presentation are sent. The benchmarks measure what it sends.
#pragma once

#include "hostpc/host_term_caps.h"
#include "hostpc/host_term_output.h"
#include "pc/pc.h"

namespace wm::host {

constexpr int kEnlargeRows = 25;
constexpr int kEnlargeCols = 80;
// A terminal one row short still shows every screen: the screens leave
// their last row blank, except the title, whose prompt line then takes the
// place of row 23 (a row of its fill). Below this the enlarge message shows.
constexpr int kFoldedRows = kEnlargeRows - 1;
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
    int lastRowFrom = -1;      // the video row the terminal's last row shows, -1 unknown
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
// Nothing before the screen was taken over or without a terminal; on a
// terminal of 24 rows the screen folded into them (see kFoldedRows); the
// enlarge message when the terminal is smaller than that.
void Present(Display& d, const uint8_t* video, int cursorRow, int cursorCol, bool cursorVisible);

// True while a drawn screen cannot be seen (the enlarge message stands in
// its place): keys typed then are discarded. Asks the terminal's size
// afresh, as not every terminal reports a change.
bool ScreenHidden(Display& d);

// The rows the screen takes on the terminal: 25, or 24 when folded.
int ShownRows(const Display& d);

// The terminal left as the shell wants it while the screen stays: the
// character set and colours reset, the cursor at (row, col) and shown, or
// below the screen's rows when row is 25 or more. Async-signal-safe.
void OutLeaveScreen(const Display& d, OutBuf& o, int row, int col);

// What ends the presentation: OutLeaveScreen, then the terminal's size put
// back; or, when no screen was drawn, the
// console lines at the terminal's cursor. Writes into `o` (a buffer of its
// own in a signal handler) and flushes. True when the console lines end
// inside a line.
bool EndPresentation(const Display& d, OutBuf& o, const uint8_t* video, int row, int col);

}  // namespace wm::host
