#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include "hostpc/host_term_input.h"

namespace wm::host {

namespace {

// Nothing else keeps a corrupt head or tail from indexing past the data area.
wm::BdaMemory Intact(uint8_t* bda) {
    const wm::BdaMemory ring{bda};
    if (!wm::KeyRingIntact(ring)) wm::ResetKeyRing(ring);
    return ring;
}

}  // namespace

int RingCount(uint8_t* bda) { return wm::KeyRingCount(Intact(bda)); }
bool RingPush(uint8_t* bda, RingKey key) { return wm::KeyRingPush(Intact(bda), key); }
bool RingPop(uint8_t* bda, RingKey& key) { return wm::KeyRingPop(Intact(bda), key); }

bool ReadInput(Input& in, int timeoutMs, const sigset_t* waitMask) {
    if (in.fd < 0) in.ended = true;  // no input at all
    if (in.ended || in.len == sizeof in.bytes) return false;
    pollfd p{in.fd, POLLIN, 0};
    timespec limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    if (ppoll(&p, 1, timeoutMs < 0 ? nullptr : &limit, waitMask) <= 0) return false;
    ssize_t n = read(in.fd, in.bytes + in.len, sizeof in.bytes - in.len);
    if (n > 0) {
        in.len += size_t(n);
        in.lastByteMs = MonotonicMs();
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    in.ended = true;  // end of file, a hung-up terminal, a closed descriptor
    return true;
}

void DecodeInput(Input& in, uint8_t* bda, int limit, long long nowMs) {
    while (in.len > 0 && limit > 0 && RingCount(bda) < kRingKeys) {
        bool final = in.ended || nowMs - in.lastByteMs >= kEscTimeoutMs || in.len >= kMaxSequence;
        KeyDecode d = DecodeKey(in.bytes, in.len, final, in.utf8);
        if (d.kind == KeyDecode::kNeedMore) return;
        size_t used = d.used == 0 ? 1 : d.used;
        in.len -= used;
        memmove(in.bytes, in.bytes + used, in.len);
        if (d.kind == KeyDecode::kRefused) ++in.refused;
        if (d.kind == KeyDecode::kKey) {
            RingPush(bda, d.key);
            --limit;
        }
    }
}

int InputDeadline(const Input& in, long long nowMs) {
    if (in.len == 0 || in.ended) return -1;
    long long left = in.lastByteMs + kEscTimeoutMs - nowMs;
    return left < 0 ? 0 : int(left);
}

}  // namespace wm::host
