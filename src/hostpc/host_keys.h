// Keystrokes from the bytes a terminal (or a key file) sends: a pure decoder
// over a bounded byte source, so every terminal's sequences can be tested
// from tables.
#pragma once

#include "pc/keyboard.h"

namespace wm::host {

struct KeyDecode {
    enum Kind : uint8_t {
        kKey,       // `key` is the keystroke
        kDropped,   // the bytes were no key (an unknown sequence, a broken
                    // character, a C1 control): skip them
        kRefused,   // a character code page 437 lacks: skip it, with the bell
        kNeedMore,  // the bytes may begin a longer sequence: wait for more
    };
    Kind kind = kNeedMore;
    // Bytes taken from the start of the input (0 with kNeedMore); never more
    // than kMaxSequence for a sequence, whatever the input's length.
    size_t used = 0;
    RingKey key;
};

// The longest sequence waited for; a longer one is dropped.
constexpr size_t kMaxSequence = 32;

// Decodes the first keystroke of bytes[0, len), len >= 1. `final` says no
// more bytes follow soon (the lone-Esc timeout passed, or the input ended),
// so an incomplete sequence is decided instead of waited for: a lone Esc is
// the Esc key, ESC and a letter is Alt with that letter, anything else
// incomplete is dropped. `utf8`: bytes from 80h up are UTF-8, else Latin-1.
KeyDecode DecodeKey(const uint8_t* bytes, size_t len, bool final, bool utf8);

}  // namespace wm::host
