#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include "hostpc/host_term.h"

namespace wm::host {

namespace {

// Head and tail, or both reset to an empty ring when either points outside
// the slots (nothing else keeps them from indexing past the data area).
void RingEnds(uint8_t* bda, uint16_t& head, uint16_t& tail) {
    head = wm::GetLe16(bda + wm::kBdaKeyHead);
    tail = wm::GetLe16(bda + wm::kBdaKeyTail);
    if (!wm::IsKeySlot(head) || !wm::IsKeySlot(tail)) {
        head = tail = wm::kBdaKeyRingStart;
        wm::PutLe16(bda + wm::kBdaKeyHead, head);
        wm::PutLe16(bda + wm::kBdaKeyTail, tail);
    }
}

}  // namespace

int RingCount(uint8_t* bda) {
    uint16_t head, tail;
    RingEnds(bda, head, tail);
    constexpr int kSlots = (wm::kBdaKeyRingEnd - wm::kBdaKeyRingStart) / 2;
    return ((tail - head) / 2 + kSlots) % kSlots;
}

bool RingPush(uint8_t* bda, RingKey key) {
    uint16_t head, tail;
    RingEnds(bda, head, tail);
    uint16_t next = wm::NextKeySlot(tail);
    if (next == head) return false;
    bda[tail] = key.ch;
    bda[tail + 1] = key.scan;
    wm::PutLe16(bda + wm::kBdaKeyTail, next);
    return true;
}

bool RingPop(uint8_t* bda, RingKey& key) {
    uint16_t head, tail;
    RingEnds(bda, head, tail);
    if (head == tail) return false;
    key = RingKey{bda[head], bda[head + 1]};
    wm::PutLe16(bda + wm::kBdaKeyHead, wm::NextKeySlot(head));
    return true;
}

bool ReadInput(Input& in, int timeoutMs) {
    if (in.fd < 0) in.ended = true;  // no input at all
    if (in.ended || in.len == sizeof in.bytes) return false;
    pollfd p{in.fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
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
