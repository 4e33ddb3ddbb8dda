// Key input from the terminal or a script, decoded into the BIOS keyboard
// ring.
#pragma once

#include <signal.h>

#include <stddef.h>
#include <stdint.h>

#include "hostpc/host_clock.h"
#include "hostpc/host_keys.h"

namespace wm::host {

// How long an Esc waits for the rest of a sequence.
constexpr int kEscTimeoutMs = 50;
// How long a polling key test may block while the program waits for a key.
constexpr int kIdleWaitMs = 20;

struct Input {
    int fd = -1;
    bool scripted = false;  // keys from a pipe or a file, not from a terminal
    bool utf8 = false;
    bool ended = false;     // end of input (or an error reading it)
    int refused = 0;        // characters refused since the caller last looked (ring the bell)
    size_t len = 0;
    long long lastByteMs = 0;
    uint8_t bytes[64];  // the first len are read and not yet decoded
};

// Reads what has arrived, waiting up to timeoutMs (-1: until something
// does). False when nothing came (timeout, signal, buffer full). waitMask,
// when given, is the signal mask for the wait alone, so that a signal the
// caller blocks while it looks at its flags can only arrive inside the wait
// and end it.
bool ReadInput(Input& in, int timeoutMs, const sigset_t* waitMask = nullptr);
// Decodes up to `limit` keys from the bytes read into the BIOS ring; stops
// when the ring is full (the bytes wait) or a sequence is incomplete. A
// character code page 437 lacks counts in `refused`.
void DecodeInput(Input& in, uint8_t* bda, int limit, long long nowMs);
// Milliseconds until an incomplete sequence is decided; -1 when none waits.
int InputDeadline(const Input& in, long long nowMs);

// The BIOS keyboard ring as the host keeps it: a ring whose head or tail
// points outside the slots is taken as empty (and reset).
int RingCount(uint8_t* bda);
bool RingPush(uint8_t* bda, RingKey key);  // false when full
bool RingPop(uint8_t* bda, RingKey& key);  // false when empty

}  // namespace wm::host
