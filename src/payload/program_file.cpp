// The program file: its first bytes and directory in ProgramHead, the names
// the entries are written under, opening and validating the release.
#include "payload/program_file.h"

#include "dos/dos_calls.h"
#include "install/state.h"
#include "payload/image_end.h"

namespace wm {

int32_t DirectoryOffset = kDosDirectoryOffset;

const char* const EntryNames[kEntryCount] = {
    "WM.EXE",      "WMUTIL.EXE",  "WM01.160",     "WM02.160",   "WM03.160",   "WM04.160",
    "WM05.160",    "X00.EXE",     "MCFILES.ZIP",  "MCFILES.LST", "PCFILES.ZIP", "PCFILES.LST",
    "USA-EAST.COS", "WM-USA.TXT", "WM-LIC.TXT",   "WMNET.047",  "WMHELP.TXT", "WMHELP.IDX",
};

namespace {

constexpr uint16_t kReadChunk = 16384;

// A signed 32-bit field of the unmasked directory.
int32_t DirectoryField(int offset) {
    uint8_t field[4];
    for (int i = 0; i < 4; ++i) field[i] = ProgramHeadByte(kDosDirectoryOffset + offset + i);
    return int32_t(GetLe32(field));
}

// The program file as ExecutableImageEnd reads it: the first 46,000 bytes
// from ProgramHead, anything further from the release handle.
int32_t ReadProgramFile(void*, int32_t offset, void* buf, int32_t n) {
    if (offset < 0 || n <= 0) return 0;
    auto* out = static_cast<uint8_t*>(buf);
    int32_t done = 0;
    for (; done < n && int64_t(offset) + done < kDosDirectoryOffset; ++done)
        out[done] = ProgramHeadByte(offset + done);
    if (done == n) return done;
    HandleSeek(ReleaseHandle, offset + done);
    while (done < n) {
        const uint16_t want = n - done > kReadChunk ? kReadChunk : uint16_t(n - done);
        const uint16_t got = HandleRead(ReleaseHandle, want, out + done);
        done += got;
        if (got < want) break;
    }
    return done;
}

}  // namespace

int32_t TotalSize() { return DirectoryField(kDirTotalSize); }
int32_t EntrySize(int k) { return DirectoryField(kDirEntrySizes + 4 * (k - 1)); }
int32_t EntryOffset(int k) { return DirectoryField(kDirEntryOffsets + 4 * (k - 1)); }
uint8_t EntryKey(int k) { return ProgramHeadByte(KeyPosition(k) - 1); }

uint8_t ProgramHeadByte(int32_t index) { return ThePc().FarByte(uint16_t(index)); }

void ResetPayloadState() {
    Pc& pc = ThePc();
    for (int32_t i = 0; i < kProgramHeadSize; ++i) pc.SetFarByte(uint16_t(i), 0);
    DirectoryOffset = kDosDirectoryOffset;
}

void OpenRelease() {
    const char* path = ProgramPath();
    if (path == nullptr) {
        ReleaseHandle = -kErrFileNotFound;
        return;
    }
    // A path is passed to DOS as a text of at most 255 characters; cutting a
    // longer one could name another file.
    if (CStrLen(path) > 255) {
        ReleaseHandle = -kErrPathNotFound;
        return;
    }
    ReleaseHandle = HandleOpen(MakeText(path));
}

namespace {

// KB that ProgramHead's block lacks when DOS's largest free block has the
// given paragraphs, rounded up.
uint32_t FarBlockShortKb(uint16_t largestParagraphs) {
    if (largestParagraphs >= kFarBlockParagraphs) return 0;
    return (uint32_t(kFarBlockParagraphs - largestParagraphs) * 16 + 1023) / 1024;
}

// The far block, or the memory line: on a cleared screen once the screens
// have begun.
void ReserveProgramHead(bool clearFirst) {
    uint16_t largest = 0;
    if (AllocateFarBlock(largest)) return;
    Text line = MakeText("Not enough memory for the installation: ");
    AppendDecimal(line, FarBlockShortKb(largest));
    Append(line, " KB more needed.");
    if (clearFirst) FatalLineOnClearScreen(line);
    FatalLine(line);
}

// Both parts of ProgramHead from the release, the directory unmasked; false
// when either cannot be read in full.
bool ReadProgramHead() {
    HandleSeek(ReleaseHandle, 0);
    if (HandleReadFar(ReleaseHandle, 0, kDosDirectoryOffset) != kDosDirectoryOffset) return false;
    // An image whose end is unknown (-1) is taken to fit: 46,000.
    DirectoryOffset = DirectoryOffsetFor(ExecutableImageEnd(ReadProgramFile, nullptr));
    HandleSeek(ReleaseHandle, DirectoryOffset);
    if (HandleReadFar(ReleaseHandle, kDosDirectoryOffset, kDirectorySize) != kDirectorySize) return false;
    Pc& pc = ThePc();
    for (int32_t i = kDosDirectoryOffset; i < kProgramHeadSize; ++i)
        pc.SetFarByte(uint16_t(i), uint8_t(ProgramHeadByte(i) ^ ProgramHeadByte(i - kMaskDistance)));
    return true;
}

}  // namespace

void ValidateRelease(int32_t programSize) {
    if (ReleaseHandle < 0) FatalLine("Unable to open release file");
    ReserveProgramHead(false);
    if (!ReadProgramHead()) FatalLine("Release file empty");
    // A size of -1 means the search found no file: that never validates,
    // whatever the directory holds.
    if (programSize < 0 || TotalSize() != programSize) FatalLine("Release file invalid");
}

void RunWithoutProgramHead(const char* program, const Text& tail) {
    FreeFarBlock();
    RunProgram(program, tail);
    ReserveProgramHead(true);
    if (!ReadProgramHead()) FatalLineOnClearScreen(MakeText("Release file empty"));
}

}  // namespace wm
