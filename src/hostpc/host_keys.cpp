// The sequences handled are those of xterm (and what emulates it: VTE,
// konsole, iTerm2), the VT220, rxvt, the Linux console, tmux and screen.
// Where they differ, they differ in a few spellings of the same keys, so
// one parser takes them all:
//   F1-F4    ESC O P..S (xterm, tmux, screen), ESC [ 11~..14~ (VT220, rxvt),
//            ESC [ [ A..D (Linux console, which also sends ESC [ [ E for F5)
//   F5-F10   ESC [ 15~ 17~ 18~ 19~ 20~ 21~ (everyone; 16~ is not used)
//   arrows   ESC [ A..D, or ESC O A..D in application cursor mode
//   Home/End ESC [ H / F and ESC O H / F (xterm), ESC [ 1~ / 4~ (VT220,
//            Linux, tmux, screen), ESC [ 7~ / 8~ (rxvt)
//   Ins Del PgUp PgDn  ESC [ 2~ 3~ 5~ 6~ (everyone)
// Modifiers come as a second parameter (xterm: ESC [ 1;5A, ESC [ 15;2~) or
// as a different last byte (rxvt: ESC [ 15$ shifted, ESC [ 15^ with Ctrl,
// ESC [ a shifted Up).
#include "hostpc/host_keys.h"

#include "display/cp437.h"

namespace wm::host {

namespace {

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4).
enum : int { kModNone = 1, kModShift = 2, kModAlt = 3, kModCtrl = 5 };

constexpr uint8_t kEsc = 0x1B;

// Scan codes of the letters a to z on the PC keyboard (Alt+letter).
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

KeyDecode Key(size_t used, uint8_t ch, uint8_t scan) {
    KeyDecode d;
    d.kind = KeyDecode::kKey;
    d.used = used;
    d.key = RingKey{ch, scan};
    return d;
}

KeyDecode Dropped(size_t used) {
    KeyDecode d;
    d.kind = KeyDecode::kDropped;
    d.used = used;
    return d;
}

KeyDecode NeedMore() { return KeyDecode{}; }

// Byte i (from 0) of a sequence lies past the longest one waited for.
bool PastLongest(size_t i) { return i + 1 > kMaxSequence; }

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

KeyDecode AltLetter(size_t used, uint8_t letter) {
    return Key(used, 0, kLetterScan[(letter | 0x20) - 'a']);
}

// An extended key with an xterm modifier. Function keys have codes of their
// own with Shift, Ctrl and Alt, as on DOS; cursor keys take Shift as the
// plain key (DOS gives the same code) and any other modifier is dropped
// rather than guessed.
KeyDecode Extended(size_t used, uint8_t scan, int mod) {
    if (mod == kModNone) return Key(used, 0, scan);
    bool fkey = (scan >= kScanF1 && scan < kScanF1 + 10) || scan == kScanF11 || scan == kScanF11 + 1;
    if (!fkey) return mod == kModShift ? Key(used, 0, scan) : Dropped(used);
    bool f11 = scan >= kScanF11;
    uint8_t index = uint8_t(f11 ? scan - kScanF11 : scan - kScanF1);
    switch (mod) {
        case kModShift: return Key(used, 0, uint8_t((f11 ? kScanShiftF11 : kScanShiftF1) + index));
        case kModCtrl: return Key(used, 0, uint8_t((f11 ? kScanCtrlF11 : kScanCtrlF1) + index));
        case kModAlt: return Key(used, 0, uint8_t((f11 ? kScanAltF11 : kScanAltF1) + index));
        default: return Dropped(used);
    }
}

// The keys of ESC [ n ~ by n (0: none).
uint8_t TildeScan(long n) {
    switch (n) {
        case 1: case 7: return kScanHome;
        case 2: return kScanIns;
        case 3: return kScanDel;
        case 4: case 8: return kScanEnd;
        case 5: return kScanPgUp;
        case 6: return kScanPgDn;
        case 11: case 12: case 13: case 14: case 15: return uint8_t(kScanF1 + (n - 11));
        case 17: case 18: case 19: case 20: case 21: return uint8_t(kScanF1 + 5 + (n - 17));
        case 23: case 24: return uint8_t(kScanF11 + (n - 23));
        default: return 0;
    }
}

// The keys of a final letter (ESC [ x or ESC O x) (0: none).
uint8_t LetterScan(uint8_t final) {
    switch (final) {
        case 'A': return kScanUp;
        case 'B': return kScanDown;
        case 'C': return kScanRight;
        case 'D': return kScanLeft;
        case 'H': return kScanHome;
        case 'F': return kScanEnd;
        case 'P': case 'Q': case 'R': case 'S': return uint8_t(kScanF1 + (final - 'P'));
        default: return 0;
    }
}

// A character typed as itself, or written as ESC [ code u (the unambiguous
// spelling of the kitty keyboard protocol, handy in key files for an Esc
// followed at once by a letter).
KeyDecode Character(size_t used, uint8_t c) {
    switch (c) {
        case 0: return Key(used, 0, kScanCtrlAt);  // Ctrl+@, as DOS has it
        case '\n': return Key(used, '\r', 0);
        case 0x7F: return Key(used, 8, 0);
        default: return Key(used, c, 0);
    }
}

// ESC [ ...: parameters (digits and ';'), intermediates, a final byte.
KeyDecode Csi(const uint8_t* b, size_t len, bool final) {
    if (len < 3) return final ? Dropped(len) : NeedMore();
    if (b[2] == '[') {  // the Linux console's F1-F5
        if (len < 4) return final ? Dropped(len) : NeedMore();
        if (b[3] >= 'A' && b[3] <= 'E') return Key(4, 0, uint8_t(kScanF1 + (b[3] - 'A')));
        return Dropped(4);
    }
    long params[4] = {0, 0, 0, 0};
    int count = 0;
    bool digits = false;
    bool privateMarker = b[2] >= '<' && b[2] <= '?';
    for (size_t i = privateMarker ? 3 : 2; i < len; ++i) {
        uint8_t c = b[i];
        if (PastLongest(i)) return Dropped(i);
        if (c >= '0' && c <= '9') {
            if (count < 4 && params[count] < 100000) params[count] = params[count] * 10 + (c - '0');
            digits = true;
            continue;
        }
        if (c == ';' || c == ':') {
            ++count;
            continue;
        }
        if (c == '$' && digits) c = '~';  // rxvt's shifted keys end in '$'
        else if (c >= 0x20 && c <= 0x2F) continue;  // intermediates: nothing known uses them
        if (c < 0x40 || c > 0x7E) return Dropped(i);  // broken off: the byte starts a new key
        size_t used = i + 1;
        if (privateMarker) return Dropped(used);
        long p1 = params[0];
        int mod = count >= 1 && params[1] > 0 ? int(params[1]) : kModNone;
        if (b[i] == '$') mod = kModShift;
        switch (c) {
            case '~': {
                uint8_t scan = TildeScan(p1);
                return scan != 0 ? Extended(used, scan, mod) : Dropped(used);
            }
            case '^': case '@': {  // rxvt: Ctrl, Ctrl+Shift
                uint8_t scan = TildeScan(p1);
                if (scan == 0 || !digits) return Dropped(used);
                return Extended(used, scan, c == '^' ? kModCtrl : kModCtrl + 1);
            }
            case 'a': case 'b': case 'c': case 'd':  // rxvt: shifted arrows
                return Extended(used, LetterScan(uint8_t(c - 'a' + 'A')), kModShift);
            case 'Z': return Key(used, 0, kScanShiftTab);
            case 'u':
                if (p1 >= 1 && p1 < 0x80 && mod == kModNone) return Character(used, uint8_t(p1));
                return Dropped(used);
            default: {
                uint8_t scan = LetterScan(c);
                if (scan == 0 || p1 > 1) return Dropped(used);
                return Extended(used, scan, mod);
            }
        }
    }
    return final || len >= kMaxSequence ? Dropped(len) : NeedMore();
}

// ESC O x, with an optional modifier digit before x (older xterms).
KeyDecode Ss3(const uint8_t* b, size_t len, bool final) {
    if (len < 3) return final ? AltLetter(2, 'o') : NeedMore();
    size_t i = 2;
    int mod = kModNone;
    while (i < len && !PastLongest(i) && b[i] >= '0' && b[i] <= '9') mod = b[i++] - '0';
    if (PastLongest(i)) return Dropped(i);  // 32 bytes and no final byte yet
    if (i >= len) return final ? Dropped(len) : NeedMore();
    uint8_t c = b[i];
    if (c < 0x40 || c > 0x7E) return i == 2 ? AltLetter(2, 'o') : Dropped(i);
    size_t used = i + 1;
    if (c == 'M') return Key(used, '\r', 0);  // keypad Enter
    uint8_t scan = LetterScan(c);
    return scan != 0 ? Extended(used, scan, mod) : Dropped(used);
}

KeyDecode Escape(const uint8_t* b, size_t len, bool final) {
    if (len < 2) return final ? Key(1, kEsc, 0) : NeedMore();
    if (b[1] == '[') return Csi(b, len, final);
    if (b[1] == 'O') return Ss3(b, len, final);
    if (IsLetter(b[1])) return AltLetter(2, b[1]);
    return Key(1, kEsc, 0);  // Esc, then whatever follows as a key of its own
}

// A character typed outside ASCII: its code page 437 byte, or refused (the
// user hears it) when there is none; a C1 control is no character at all.
KeyDecode Cp437Character(size_t used, uint32_t code) {
    const int ch = UnicodeToCp437(code);
    if (ch >= 0) return Key(used, uint8_t(ch), 0);
    if (code < 0xA0) return Dropped(used);
    KeyDecode d = Dropped(used);
    d.kind = KeyDecode::kRefused;
    return d;
}

KeyDecode Utf8(const uint8_t* b, size_t len, bool final) {
    const Utf8Char c = DecodeUtf8(b, len);
    switch (c.kind) {
        case Utf8Char::kIncomplete: return final ? Dropped(len) : NeedMore();
        case Utf8Char::kInvalid: return Dropped(c.used);
        case Utf8Char::kChar: break;
    }
    return Cp437Character(c.used, c.code);
}

}  // namespace

KeyDecode DecodeKey(const uint8_t* b, size_t len, bool final, bool utf8) {
    if (len == 0) return NeedMore();
    uint8_t c = b[0];
    if (c == kEsc) return Escape(b, len, final);
    if (c == '\r') {
        // CR LF is one Enter (key files with DOS line ends); a CR at the end
        // waits the lone-Esc timeout for its LF.
        if (len >= 2) return Key(b[1] == '\n' ? 2 : 1, '\r', 0);
        return final ? Key(1, '\r', 0) : NeedMore();
    }
    if (c < 0x80) return Character(1, c);
    if (utf8) return Utf8(b, len, final);
    return Cp437Character(1, c);  // Latin-1: the byte is the code point
}

}  // namespace wm::host
