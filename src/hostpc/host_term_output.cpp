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

bool OutPlainLines(OutBuf& o, const uint8_t* video, int cursorRow, int cursorCol, bool utf8) {
    if (cursorRow >= wm::kScreenRows) cursorRow = wm::kScreenRows - 1;
    if (cursorCol > wm::kScreenCols) cursorCol = wm::kScreenCols;
    // A terminal may still be in raw mode here; a file or pipe wants plain lines.
    const char* lineEnd = isatty(o.fd) ? "\r\n" : "\n";
    bool midLine = false;
    for (int row = 0; row <= cursorRow; ++row) {
        const uint8_t* cells = video + row * wm::kScreenCols * 2;
        int end = wm::kScreenCols;
        while (end > 0 && (cells[(end - 1) * 2] == ' ' || cells[(end - 1) * 2] == 0)) --end;
        if (row == cursorRow && cursorCol > end) end = cursorCol;
        for (int col = 0; col < end; ++col) {
            uint8_t ch = cells[col * 2];
            if (utf8) {
                char glyph[3];
                OutBytes(o, glyph, size_t(Cp437ToUtf8(ch, glyph)));
            } else {
                char c = Cp437Ascii(ch);
                OutBytes(o, &c, 1);
            }
        }
        if (row < cursorRow) OutStr(o, lineEnd);
        midLine = end > 0;
    }
    return midLine;
}

}  // namespace wm::host
