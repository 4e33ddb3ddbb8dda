// Output to the terminal: a buffer of bytes written in large writes, and
// the console lines a program leaves behind as plain text.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace wm::host {

// Bytes gathered and written to fd in large writes; a full buffer is flushed.
// Write errors are ignored: a terminal that went away takes nothing more.
// The bytes wait here until a flush; a screen's worth rarely takes more than
// two flushes. The buffer is left uninitialised (only len counts) so that a
// buffer on the stack, as in the signal handlers, costs no copy.
struct OutBuf {
    int fd = -1;
    size_t len = 0;
    char data[4096];
};
void OutBytes(OutBuf& o, const char* bytes, size_t n);
void OutStr(OutBuf& o, const char* z);
void OutNum(OutBuf& o, unsigned value);
void OutMoveTo(OutBuf& o, int row, int col);  // from 0
void OutFlush(OutBuf& o);

// The console lines a program leaves behind when it ends before any screen:
// the rows above the cursor as whole lines (trailing blanks cut), then the
// cursor's own row up to the cursor or its last character, without a line
// end, so what follows continues there. Plain text: UTF-8 glyphs or ASCII
// look-alikes, no colours, no control sequences. True when that last row
// printed anything (what follows needs a line end of its own).
bool OutPlainLines(OutBuf& o, const uint8_t* video, int cursorRow, int cursorCol, bool utf8);
// The last screen as plain text, for a run without a terminal: all 25 rows,
// each a line (trailing blanks cut). Cells filled in attribute only (the
// progress bar, the fields) show as full blocks.
void OutScreenDump(OutBuf& o, const uint8_t* video, bool utf8);
// The line end for fd: CR LF on a terminal (it may be in raw mode), LF in a
// file or pipe.
const char* LineEnd(int fd);

}  // namespace wm::host
