// What the terminal can show, decided from the environment, and attribute
// bytes as its select-graphic-rendition sequences.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace wm::host {

enum class ColourMode : uint8_t {
    kMono,        // no colours: the monochrome display's bold, underline, reverse, blink
    kAnsi16,      // the terminal's own 16 colours
    kTrueColour,  // the exact PC palette as 24-bit colours
};

struct TermCaps {
    ColourMode colour = ColourMode::kAnsi16;
    bool utf8 = false;  // glyphs as UTF-8, else ASCII and DEC line drawing
};

// The environment values the decision rests on (nullptr: not set).
struct TermEnv {
    const char* term = nullptr;
    const char* colorTerm = nullptr;
    const char* noColor = nullptr;
    const char* lcAll = nullptr;
    const char* lcCtype = nullptr;
    const char* lang = nullptr;
    const char* terminfo = nullptr;      // TERMINFO, TERMINFO_DIRS and HOME: where
    const char* terminfoDirs = nullptr;  // the terminal's terminfo entry is
    const char* home = nullptr;          // looked for (host_term_info.h)
};

// Monochrome when NO_COLOR is set and not empty, or TERM is unset, empty,
// "dumb", a VT terminal ("vt" and a digit) or a monochrome entry (ending in
// "-m" or "-mono"); the PC palette when COLORTERM is "truecolor" or "24bit";
// the terminal's 16 colours otherwise. UTF-8 when the locale in force
// (LC_ALL, else LC_CTYPE, else LANG: the first set and not empty) names
// UTF-8 ("UTF-8" or "utf8" in any case).
TermCaps DetectCaps(const TermEnv& env);

// The select-graphic-rendition sequence that draws an attribute byte, always
// starting from a reset ("\x1b[0;...m"). Colours: foreground bits 0-3,
// background bits 4-6, blink bit 7. Monochrome, as the monochrome adapter
// shows it: bit 3 bold, background 7 with foreground 0 reverse, foreground 1
// underline, bit 7 blink. Returns the length written into out.
constexpr size_t kMaxSgr = 48;
size_t AttrSgr(uint8_t attr, ColourMode mode, char* out);
// The monochrome adapter shows no character for black on black (00h, 08h,
// 80h, 88h); the colour modes draw them as given.
bool AttrHidesText(uint8_t attr, ColourMode mode);

}  // namespace wm::host
