// Extraction: one entry from the release file into the current directory,
// block by block, unscrambled with its key, the bar repainted after every
// block, the file stamped with the release date.
//
// An entry is written under its temporary name (TempName) and takes its own
// name only once it is complete, closed and stamped, so no release file is
// ever left truncated under its name, not even by a killed run. An entry that
// cannot be written completely ends the installation: the temporary file is
// removed, one line names the file, exit code 200. What stays is what was
// there by then: the entries before it, complete under their names, and on
// an upgrade the old program files already deleted (the backup holds the
// configuration); the finishing steps (node list, obsolete files, the
// settings, the start command) do not run.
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

// Copies entry k into out; false as soon as a seek, read or write falls
// short. diskFull tells whether a write stopped for want of room.
bool CopyEntry(int k, int16_t out, bool& diskFull) {
    if (!HandleSeek(ReleaseHandle, EntryOffset(k))) return false;
    const uint8_t key = EntryKey(k);
    // Left counts requests, so the steps are fixed by the size alone; a
    // negative size is taken as 0: one step of 0 bytes, an empty file.
    int32_t left = EntrySize(k);
    do {
        const uint16_t request = left > kBlockSize ? kBlockSize : left > 0 ? uint16_t(left) : 0;
        left = left > kBlockSize ? left - kBlockSize : 0;
        const uint16_t count = HandleRead(ReleaseHandle, request, ExtractBuffer());
        if (count != request) return false;  // the release file ends early or fails
        Unscramble(count, key);
        const uint16_t written = HandleWrite(out, count, ExtractBuffer(), &diskFull);
        RemainingBytes = WrapSub(RemainingBytes, written);
        PaintProgressBar(TotalBytes, RemainingBytes);
        if (written != count) return false;
    } while (left > 0);
    return true;
}

// The line fits one row for every entry name (at most 75 characters).
[[noreturn]] void StopExtraction(const Text& name, const Text& temp, bool diskFull) {
    DeleteFile(temp);
    Text line = MakeText("Wendmoor installation failed: ");
    Append(line, name);
    Append(line, diskFull ? " could not be written, disk full." : " could not be written.");
    FatalLineOnClearScreen(line);
}

}  // namespace

void ExtractEntry(int k) {
    const Text name = MakeText(EntryNames[k - 1]);
    const Text temp = TempName(name);
    const int16_t out = HandleCreate(temp);
    bool diskFull = false;
    // Committed before it can take its name, so that after a power cut the
    // name never stands for bytes that did not reach the disk.
    const bool copied = out >= 0 && CopyEntry(k, out, diskFull) && HandleCommit(out);
    // Closed before anything else: DOS records the size only then, and an
    // open file must not be deleted.
    if (!HandleClose(out) || !copied) StopExtraction(name, temp, diskFull);
    StampReleaseDate(temp);  // a rename keeps the date
    if (!PutInPlace(temp, name)) StopExtraction(name, temp, false);
}

}  // namespace wm
