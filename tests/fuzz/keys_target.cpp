// The host's key decoder: the first input byte chooses final and UTF-8, the
// rest are the terminal's bytes. One decode must keep the decoder's contract,
// and a whole stream, decoded as the terminal input does it, must end.
#include "fuzz/fuzz_support.h"
#include "hostpc/host_keys.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace wm::host;
    if (size < 2) return 0;
    const bool final = data[0] & 1, utf8 = data[0] & 2;
    const uint8_t* bytes = data + 1;
    const size_t len = size - 1;

    const KeyDecode one = DecodeKey(bytes, len, final, utf8);
    if (one.kind == KeyDecode::kNeedMore) {
        FUZZ_CHECK(!final, "decided once no more bytes follow");
        FUZZ_CHECK(len < kMaxSequence, "no more waited for than the longest sequence");
        FUZZ_CHECK(one.used == 0, "waiting takes no bytes");
    } else {
        FUZZ_CHECK(one.used >= 1 && one.used <= len, "a decision takes bytes of the input");
        FUZZ_CHECK(one.used <= kMaxSequence, "no key is longer than the longest sequence");
    }

    // The stream as DecodeInput takes it: final once the bytes run out.
    size_t at = 0;
    while (at < len) {
        const KeyDecode d = DecodeKey(bytes + at, len - at, true, utf8);
        FUZZ_CHECK(d.kind != KeyDecode::kNeedMore, "the end of the input decides every key");
        FUZZ_CHECK(d.used >= 1 && d.used <= len - at, "each key takes bytes of what is left");
        at += d.used;
    }
    return 0;
}
