// Video memory on the terminal: a shadow of what the terminal shows, rows
// compared against it, and only the changed cells sent, each run of them
// after one cursor movement.
#include "hostpc/host_term_display.h"

#include <string.h>
#include <sys/ioctl.h>

#include "display/cp437.h"
#include "hostpc/host_clock.h"

namespace wm::host {

const char kEnlargeMessage[] = "Please enlarge the terminal to 80 x 25";

namespace {

constexpr int kRowBytes = wm::kScreenCols * 2;
// Unchanged cells shorter than this between two changed ones are sent again
// rather than skipped: cheaper than a cursor movement.
constexpr int kGap = 6;

// Character set and colours back to the terminal's own.
constexpr char kResetPen[] = "\x1b(B\x1b[0m";

void ClearTerminal(Display& d) {
    OutStr(d.out, kResetPen);
    OutStr(d.out, "\x1b[H\x1b[2J");
    d.decSet = false;
    d.sgrAttr = -1;
    d.cursorRow = -1;
}

void DrawCell(Display& d, uint8_t ch, uint8_t attr) {
    if (attr != d.sgrAttr) {
        char sgr[kMaxSgr];
        OutBytes(d.out, sgr, AttrSgr(attr, d.caps.colour, sgr));
        d.sgrAttr = attr;
    }
    if (AttrHidesText(attr, d.caps.colour)) ch = ' ';
    if (d.caps.utf8) {
        char glyph[3];
        OutBytes(d.out, glyph, size_t(Cp437ToUtf8(ch, glyph)));
        return;
    }
    char dec = Cp437Dec(ch);
    if ((dec != 0) != d.decSet) {
        OutStr(d.out, dec != 0 ? "\x1b(0" : "\x1b(B");
        d.decSet = dec != 0;
    }
    char c = dec != 0 ? dec : Cp437Ascii(ch);
    OutBytes(d.out, &c, 1);
}

bool SameCell(const uint8_t* a, const uint8_t* b, int col) {
    return a[col * 2] == b[col * 2] && a[col * 2 + 1] == b[col * 2 + 1];
}

// The terminal's size, asked again once it may have changed (0 x 0 unknown).
void AskSize(Display& d) {
    if (!d.sizeStale) return;
    winsize ws{};
    bool known = ioctl(d.out.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row != 0 && ws.ws_col != 0;
    d.rows = known ? ws.ws_row : 0;
    d.cols = known ? ws.ws_col : 0;
    d.sizeStale = false;
}

// True when the terminal is known to be too small even for the folded screen.
bool TooSmall(Display& d) {
    AskSize(d);
    return d.rows != 0 && (d.rows < kFoldedRows || d.cols < kEnlargeCols);
}

// Whether a row shows anything: a character, or a background that is not black.
bool RowShows(const uint8_t* cells, ColourMode mode) {
    for (int col = 0; col < wm::kScreenCols; ++col) {
        const uint8_t ch = cells[col * 2], attr = cells[col * 2 + 1];
        if ((attr & 0x70) != 0) return true;
        if (ch != ' ' && ch != 0 && ch != 255 && !AttrHidesText(attr, mode)) return true;
    }
    return false;
}

int Clamp(int v, int top) { return v < 0 ? 0 : v > top ? top : v; }
int AtLeast(int v, int least) { return v < least ? least : v; }

void OutSizeRequest(OutBuf& o, int rows, int cols) {
    OutStr(o, "\x1b[8;");
    OutNum(o, unsigned(rows));
    OutStr(o, ";");
    OutNum(o, unsigned(cols));
    OutStr(o, "t");
}

// The enlarge message: the size needed and the size now, and what to do
// when the terminal did not grow by itself (tmux, the Linux console and some
// emulators ignore the request).
void ShowEnlargeMessage(Display& d) {
    ClearTerminal(d);
    OutStr(d.out, kEnlargeMessage);
    OutStr(d.out, "\r\nIt is ");
    OutNum(d.out, unsigned(d.cols));
    OutStr(d.out, " x ");
    OutNum(d.out, unsigned(d.rows));
    OutStr(d.out, "; at least 80 x 24 is needed.\r\n"
                  "Make the window larger or its font smaller,\r\n"
                  "or run  tmux resize-window -x 80 -y 25  (in tmux)\r\n"
                  "or  resize -s 25 80  (in xterm, before starting).\r\n"
                  "Keys typed meanwhile are ignored. Ctrl+C leaves.");
}

// Asked once, as soon as the terminal is known to be short of 80 x 25; a
// wider or taller one keeps its extra.
void AskToGrow(Display& d) {
    if (d.grow.asked || d.rows == 0 || (d.rows >= kEnlargeRows && d.cols >= kEnlargeCols)) return;
    d.grow = SizeRequest{true, AtLeast(d.rows, kEnlargeRows), AtLeast(d.cols, kEnlargeCols), d.rows, d.cols};
    OutSizeRequest(d.out, d.grow.rows, d.grow.cols);
}

}  // namespace

int ShownRows(const Display& d) { return d.rows == kFoldedRows ? kFoldedRows : wm::kScreenRows; }

bool ScreenHidden(Display& d) {
    if (d.out.fd < 0 || !d.takenOver) return false;
    d.sizeStale = true;
    return TooSmall(d);
}

void Present(Display& d, const uint8_t* video, int cursorRow, int cursorCol, bool cursorVisible) {
    if (d.out.fd < 0 || !d.takenOver) return;
    d.lastPresentMs = MonotonicMs();
    const bool tooSmall = TooSmall(d);
    AskToGrow(d);
    if (tooSmall) {
        if (!d.tooSmall) {
            ShowEnlargeMessage(d);
            d.tooSmall = true;
            d.shadowValid = false;
            d.cursorShown = -1;
            OutFlush(d.out);
        }
        return;
    }
    d.tooSmall = false;
    const int shown = ShownRows(d);
    const int lastRowFrom = shown == wm::kScreenRows || RowShows(video + kFoldedRows * kRowBytes, d.caps.colour)
                                ? wm::kScreenRows - 1
                                : kFoldedRows - 1;
    if (lastRowFrom != d.lastRowFrom) {
        d.lastRowFrom = lastRowFrom;
        d.shadowValid = false;
    }
    bool full = !d.shadowValid;
    if (full) ClearTerminal(d);
    bool drew = false;
    for (int termRow = 0; termRow < shown; ++termRow) {
        const int row = termRow == shown - 1 ? lastRowFrom : termRow;
        const uint8_t* now = video + row * kRowBytes;
        uint8_t* was = d.shadow + row * kRowBytes;
        if (!full && memcmp(now, was, kRowBytes) == 0) continue;
        for (int col = 0; col < wm::kScreenCols;) {
            if (!full && SameCell(now, was, col)) {
                ++col;
                continue;
            }
            int last = col;
            for (int c = col + 1; c < wm::kScreenCols && c - last <= kGap; ++c) {
                if (full || !SameCell(now, was, c)) last = c;
            }
            if (!drew && d.cursorShown != 0) {
                OutStr(d.out, "\x1b[?25l");  // no cursor flying over the cells
                d.cursorShown = 0;
            }
            drew = true;
            OutMoveTo(d.out, termRow, col);
            for (; col <= last; ++col) DrawCell(d, now[col * 2], now[col * 2 + 1]);
        }
        memcpy(was, now, kRowBytes);
    }
    d.shadowValid = true;
    // After a run the terminal's cursor may stand past the last column,
    // where terminals differ: always place it again.
    if (drew) d.cursorRow = -1;
    cursorRow = Clamp(cursorRow, shown - 1);
    cursorCol = Clamp(cursorCol, wm::kScreenCols - 1);
    if (cursorRow != d.cursorRow || cursorCol != d.cursorCol) {
        OutMoveTo(d.out, cursorRow, cursorCol);
        d.cursorRow = cursorRow;
        d.cursorCol = cursorCol;
    }
    if (int(cursorVisible) != d.cursorShown) {
        OutStr(d.out, cursorVisible ? "\x1b[?25h" : "\x1b[?25l");
        d.cursorShown = cursorVisible;
    }
    OutFlush(d.out);
}

void OutLeaveScreen(const Display& d, OutBuf& o, int row, int col) {
    const int last = ShownRows(d) - 1;
    OutStr(o, kResetPen);
    if (row >= wm::kScreenRows) {
        // The line end scrolls a terminal that has no row below the screen.
        OutMoveTo(o, last, 0);
        OutStr(o, "\r\n");
    } else {
        OutMoveTo(o, Clamp(row, last), Clamp(col, wm::kScreenCols - 1));
    }
    OutStr(o, "\x1b[?25h");
}

bool EndPresentation(const Display& d, OutBuf& o, const uint8_t* video, int row, int col) {
    bool midLine = false;
    if (d.takenOver) {
        OutLeaveScreen(d, o, row, col);
        winsize ws{};
        if (d.grow.asked && ioctl(o.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row == d.grow.rows && ws.ws_col == d.grow.cols)
            OutSizeRequest(o, d.grow.oldRows, d.grow.oldCols);
    } else {
        midLine = OutPlainLines(o, video, row, col, d.caps.utf8);
    }
    OutFlush(o);
    return midLine;
}

}  // namespace wm::host
