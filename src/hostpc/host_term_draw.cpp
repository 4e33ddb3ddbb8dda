#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "base/text.h"
#include "display/cp437.h"
#include "display/palette.h"
#include "hostpc/host_term.h"

namespace wm::host {

namespace {

bool IsSet(const char* z) { return z != nullptr && z[0] != 0; }

bool EndsWith(const char* z, const char* tail) {
    size_t n = strlen(z), m = strlen(tail);
    return n >= m && strcmp(z + n - m, tail) == 0;
}

// Case-insensitive search for ASCII text.
bool ContainsNoCase(const char* z, const char* part) {
    size_t m = strlen(part);
    for (; *z != 0; ++z) {
        if (strncasecmp(z, part, m) == 0) return true;
    }
    return false;
}

// PC colours count blue, green, red in bits 0-2; terminal colours red,
// green, blue.
unsigned AnsiColour(unsigned pc) { return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

// ";" and a number, the unit of an SGR sequence.
void AppendParam(wm::Text& t, unsigned value) {
    wm::AppendChar(t, ';');
    wm::AppendDecimal(t, value);
}

void AppendRgb(wm::Text& t, unsigned selector, const uint8_t* rgb) {
    AppendParam(t, selector);
    AppendParam(t, 2);
    for (int i = 0; i < 3; ++i) AppendParam(t, rgb[i]);
}

}  // namespace

TermCaps DetectCaps(const TermEnv& env) {
    TermCaps caps;
    const char* term = env.term;
    bool mono = IsSet(env.noColor) || !IsSet(term) || strcmp(term, "dumb") == 0 ||
                (term[0] == 'v' && term[1] == 't' && term[2] >= '0' && term[2] <= '9') ||
                EndsWith(term, "-m") || EndsWith(term, "-mono");
    if (mono) {
        caps.colour = ColourMode::kMono;
    } else if (IsSet(env.colorTerm) &&
               (strcmp(env.colorTerm, "truecolor") == 0 || strcmp(env.colorTerm, "24bit") == 0)) {
        caps.colour = ColourMode::kTrueColour;
    } else {
        caps.colour = ColourMode::kAnsi16;
    }
    const char* locale = IsSet(env.lcAll) ? env.lcAll : IsSet(env.lcCtype) ? env.lcCtype : env.lang;
    caps.utf8 = IsSet(locale) && (ContainsNoCase(locale, "utf-8") || ContainsNoCase(locale, "utf8"));
    return caps;
}

size_t AttrSgr(uint8_t attr, ColourMode mode, char* out) {
    wm::Text t;
    unsigned fg = attr & 0x0F, bg = (attr >> 4) & 7;
    wm::Append(t, "\x1b[0");
    switch (mode) {
        case ColourMode::kMono:
            if (fg & 8) AppendParam(t, 1);
            if ((attr & 0x77) == 0x70) {
                AppendParam(t, 7);
            } else if ((fg & 7) == 1) {
                AppendParam(t, 4);
            }
            break;
        case ColourMode::kAnsi16:
            AppendParam(t, (fg & 8 ? 90 : 30) + AnsiColour(fg & 7));
            AppendParam(t, 40 + AnsiColour(bg));
            break;
        case ColourMode::kTrueColour:
            AppendRgb(t, 38, kPcPalette[fg]);
            AppendRgb(t, 48, kPcPalette[bg]);
            break;
    }
    if (attr & 0x80) AppendParam(t, 5);
    wm::AppendChar(t, 'm');
    memcpy(out, t.ch, t.len);
    return t.len;
}

bool AttrHidesText(uint8_t attr, ColourMode mode) {
    return mode == ColourMode::kMono && (attr & 0x77) == 0;
}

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
