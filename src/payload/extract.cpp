// Extraction: one entry from the release file into the current directory,
// block by block, unscrambled with its key, the bar repainted after every
// block, the file stamped with the release date.
#include "payload/extract.h"

#include "dos/dos_calls.h"
#include "install/state.h"
#include "payload/program_file.h"
#include "screen/progress_bar.h"

namespace wm {

namespace {

constexpr uint16_t kBlockSize = 16384;
// Words, so that a block is unscrambled eight bytes at a step; DOS reads
// into it byte-wise, which any object allows.
uint64_t ExtractWords[kBlockSize / 8];

uint8_t* ExtractBuffer() { return reinterpret_cast<uint8_t*>(ExtractWords); }

void Unscramble(uint16_t count, uint8_t key) {
    const uint64_t keys = key * uint64_t(0x0101010101010101);
    const uint16_t words = count / 8;
    for (uint16_t i = 0; i < words; ++i) ExtractWords[i] ^= keys;
    for (uint16_t i = words * 8; i < count; ++i) ExtractBuffer()[i] ^= key;
}

// Failures are not reported: the file keeps the date of its writing.
void StampReleaseDate(const Text& name) {
    const int16_t handle = HandleOpen(name, kOpenReadWrite | kShareCompat);
    if (handle < 0) return;
    HandleSetTime(handle, kReleaseTimeWord, kReleaseDateWord);
    HandleClose(handle);
}

}  // namespace

void ExtractEntry(int k) {
    const Text name = MakeText(EntryNames[k - 1]);
    const int16_t out = HandleCreate(name);  // a failure makes the writes go nowhere
    HandleSeek(ReleaseHandle, EntryOffset(k));
    const uint8_t key = EntryKey(k);
    // Left counts requests, so the steps are fixed by the size alone; a
    // negative size is taken as 0: one step of 0 bytes, an empty file.
    int32_t left = EntrySize(k);
    do {
        const uint16_t request = left > kBlockSize ? kBlockSize : left > 0 ? uint16_t(left) : 0;
        left = left > kBlockSize ? left - kBlockSize : 0;
        const uint16_t count = HandleRead(ReleaseHandle, request, ExtractBuffer());
        Unscramble(count, key);
        const uint16_t written = HandleWrite(out, count, ExtractBuffer());
        RemainingBytes = WrapSub(RemainingBytes, written);
        PaintProgressBar(TotalBytes, RemainingBytes);
    } while (left > 0);
    HandleClose(out);
    StampReleaseDate(name);
}

}  // namespace wm
