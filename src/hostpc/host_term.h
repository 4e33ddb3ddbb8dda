// The host's terminal side, inside: what the terminal can show, attribute
// bytes as terminal colours, the presentation of video memory, and key input
// into the BIOS keyboard ring. HostPc (host_terminal.cpp) ties them together.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "hostpc/host_keys.h"
#include "pc/pc.h"

namespace wm::host {

// ---- What the terminal can show (host_term_draw.cpp) ----------------------------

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

// ---- Output to the terminal ---------------------------------------------------------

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

// ---- The display (host_term_display.cpp) -----------------------------------------

constexpr int kEnlargeRows = 25;
constexpr int kEnlargeCols = 80;
extern const char kEnlargeMessage[];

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
    long long lastPresentMs = -1000000;
    uint8_t shadow[wm::kVideoBytes];  // valid only with shadowValid
};

// Sends the cells that differ from the shadow (all of them, after clearing,
// when the shadow is not valid) and places and shows or hides the cursor.
// Nothing before the screen was taken over or without a terminal; the
// enlarge message when the terminal is smaller than 80 x 25.
void Present(Display& d, const uint8_t* video, int cursorRow, int cursorCol, bool cursorVisible);

// What ends the presentation: the character set and colours reset, the
// cursor at (row, col) and shown; or, when no screen was drawn, the console
// lines at the terminal's cursor. Writes into `o` (a buffer of its own in a
// signal handler) and flushes. True when the console lines end inside a line.
bool EndPresentation(const Display& d, OutBuf& o, const uint8_t* video, int row, int col);

// ---- Keys (host_term_input.cpp) --------------------------------------------------------

// How long an Esc waits for the rest of a sequence.
constexpr int kEscTimeoutMs = 50;
// How long a polling key test may block while the program waits for a key.
constexpr int kIdleWaitMs = 20;

struct Input {
    int fd = -1;
    bool scripted = false;  // keys from a pipe or a file, not from a terminal
    bool utf8 = false;
    bool ended = false;     // end of input (or an error reading it)
    size_t len = 0;
    long long lastByteMs = 0;
    uint8_t bytes[64];  // the first len are read and not yet decoded
};

// Reads what has arrived, waiting up to timeoutMs (-1: until something
// does). False when nothing came (timeout, signal, buffer full).
bool ReadInput(Input& in, int timeoutMs);
// Decodes up to `limit` keys from the bytes read into the BIOS ring; stops
// when the ring is full (the bytes wait) or a sequence is incomplete.
void DecodeInput(Input& in, uint8_t* bda, int limit, long long nowMs);
// Milliseconds until an incomplete sequence is decided; -1 when none waits.
int InputDeadline(const Input& in, long long nowMs);

// The BIOS keyboard ring as the host keeps it: a ring whose head or tail
// points outside the slots is taken as empty (and reset).
int RingCount(uint8_t* bda);
bool RingPush(uint8_t* bda, RingKey key);  // false when full
bool RingPop(uint8_t* bda, RingKey& key);  // false when empty

inline long long MonotonicMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

}  // namespace wm::host
