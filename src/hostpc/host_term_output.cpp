// Output to the terminal, gathered and written in large writes.
#include "hostpc/host_term_output.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "base/text.h"
#include "display/cp437.h"
#include "pc/machine.h"

namespace wm::host {

void OutFlush(OutBuf& o) {
    size_t done = 0;
    while (o.fd >= 0 && done < o.len) {
        ssize_t n = write(o.fd, o.data + done, o.len - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    o.len = 0;
}

void OutBytes(OutBuf& o, const char* bytes, size_t n) {
    while (n > 0) {
        if (o.len == sizeof o.data) OutFlush(o);
        size_t room = sizeof o.data - o.len;
        size_t take = n < room ? n : room;
        memcpy(o.data + o.len, bytes, take);
        o.len += take;
        bytes += take;
        n -= take;
    }
}

void OutStr(OutBuf& o, const char* z) { OutBytes(o, z, strlen(z)); }

void OutNum(OutBuf& o, unsigned value) {
    wm::Text t;
    wm::AppendDecimal(t, value);
    OutBytes(o, reinterpret_cast<const char*>(t.ch), t.len);
}

void OutMoveTo(OutBuf& o, int row, int col) {
    OutStr(o, "\x1b[");
    OutNum(o, unsigned(row + 1));
    OutStr(o, ";");
    OutNum(o, unsigned(col + 1));
    OutStr(o, "H");
}

const char* LineEnd(int fd) {
    // A terminal may still be in raw mode here; a file or pipe wants plain lines.
    return isatty(fd) ? "\r\n" : "\n";
}

namespace {

// Plain text shows no attributes, and the progress bar and the fields differ
// from their surroundings in attribute only: a blank, dot or small square in
// reverse video (black on light grey, as the monochrome adapter draws it) is
// shown as a full block, so that a reader sees what is filled.
uint8_t PlainChar(uint8_t ch, uint8_t attr) {
    const bool reverse = (attr & 0x77) == 0x70;
    const bool filler = ch == 0 || ch == ' ' || ch == 249 || ch == 250 || ch == 254;
    return reverse && filler ? 219 : ch;
}

// The row's length without its trailing blanks.
int VisibleEnd(const uint8_t* cells) {
    int end = wm::kScreenCols;
    while (end > 0) {
        const uint8_t ch = PlainChar(cells[(end - 1) * 2], cells[(end - 1) * 2 + 1]);
        if (ch != ' ' && ch != 0) break;
        --end;
    }
    return end;
}

// The row's first `end` cells as plain text; true when it printed anything.
bool OutPlainRow(OutBuf& o, const uint8_t* cells, int end, bool utf8) {
    for (int col = 0; col < end; ++col) {
        const uint8_t ch = PlainChar(cells[col * 2], cells[col * 2 + 1]);
        if (utf8) {
            char glyph[3];
            OutBytes(o, glyph, size_t(Cp437ToUtf8(ch, glyph)));
        } else {
            char c = Cp437Ascii(ch);
            OutBytes(o, &c, 1);
        }
    }
    return end > 0;
}

}  // namespace

bool OutPlainLines(OutBuf& o, const uint8_t* video, int cursorRow, int cursorCol, bool utf8) {
    if (cursorRow >= wm::kScreenRows) cursorRow = wm::kScreenRows - 1;
    if (cursorCol > wm::kScreenCols) cursorCol = wm::kScreenCols;
    const char* lineEnd = LineEnd(o.fd);
    bool midLine = false;
    for (int row = 0; row <= cursorRow; ++row) {
        const uint8_t* cells = video + row * wm::kScreenCols * 2;
        int end = VisibleEnd(cells);
        if (row == cursorRow && cursorCol > end) end = cursorCol;
        midLine = OutPlainRow(o, cells, end, utf8);
        if (row < cursorRow) OutStr(o, lineEnd);
    }
    return midLine;
}

void OutScreenDump(OutBuf& o, const uint8_t* video, bool utf8) {
    const char* lineEnd = LineEnd(o.fd);
    for (int row = 0; row < wm::kScreenRows; ++row) {
        const uint8_t* cells = video + row * wm::kScreenCols * 2;
        OutPlainRow(o, cells, VisibleEnd(cells), utf8);
        OutStr(o, lineEnd);
    }
}

}  // namespace wm::host
