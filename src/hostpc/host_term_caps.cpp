// What the terminal can show, and attribute bytes as SGR sequences.
#include "hostpc/host_term_caps.h"

#include <string.h>

#include "base/text.h"
#include "display/palette.h"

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

}  // namespace wm::host
