// The DOS wrappers: one DOS call each, the outcome read back at once.
// A negative handle is a failed open and reaches no DOS call, so whatever
// that error code would mean as a handle (a device, another file) is never
// read, written, moved or closed.
#include "dos/dos_calls.h"

namespace wm {

namespace {

// A DOS count as the caller may use it: 0 for a failure, never above count.
uint16_t CountDone(int32_t reported, uint16_t count) {
    if (reported < 0) return 0;
    return reported > count ? count : uint16_t(reported);
}

// A text as DOS takes a path: the characters followed by a zero byte.
struct Asciiz {
    explicit Asciiz(const Text& t) {
        CopyBytes(z, t.ch, t.len);
        z[t.len] = 0;
    }
    char z[256];
};

}  // namespace

uint8_t ReadKeyByte() { return ThePc().DosReadKey(); }

void SelectDrive(uint8_t drive) { ThePc().DosSelectDrive(drive); }

uint8_t CurrentDrive() { return ThePc().DosCurrentDrive(); }

bool SpaceOfCurrentDrive(DiskFree& space) { return ThePc().DosFreeSpace(0, space); }

int64_t FreeBytesOfCurrentDrive() {
    DiskFree free;
    if (!SpaceOfCurrentDrive(free)) return 0;
    return int64_t(free.freeClusters) * free.sectorsPerCluster * free.bytesPerSector;
}

bool DriveRemovable(uint8_t drive) { return ThePc().DosDriveRemovable(uint8_t(drive + 1)) == 0; }

bool CdRomDrive(uint8_t drive) { return ThePc().CdRomDrive(drive); }

void MakeDir(const Text& path) { ThePc().DosMakeDir(Asciiz(path).z); }

bool ChangeDir(const Text& path) { return ThePc().DosChangeDir(Asciiz(path).z) == 0; }

Text CurrentDir() {
    char path[256];
    if (ThePc().DosCurrentDir(0, path) != 0) return Text();
    return MakeText(path);
}

int16_t HandleOpen(const Text& path, uint8_t mode) { return ThePc().DosOpen(Asciiz(path).z, mode); }

int16_t HandleCreate(const Text& path, uint8_t attr) { return ThePc().DosCreate(Asciiz(path).z, attr); }

bool HandleClose(int16_t handle) { return handle >= 0 && ThePc().DosClose(handle) == 0; }

bool HandleSeek(int16_t handle, int32_t position) {
    return handle >= 0 && ThePc().DosSeek(handle, position, 0) >= 0;
}

uint16_t HandleRead(int16_t handle, uint16_t count, void* buffer) {
    if (handle < 0) return 0;
    return CountDone(ThePc().DosRead(handle, count, buffer), count);
}

bool AllocateFarBlock(uint16_t& largest) { return ThePc().DosAllocFarBlock(largest) == 0; }

void FreeFarBlock() { ThePc().DosFreeFarBlock(); }

uint16_t HandleReadFar(int16_t handle, uint16_t offset, uint16_t count) {
    if (handle < 0) return 0;
    return CountDone(ThePc().DosReadFar(handle, offset, count), count);
}

uint16_t HandleWrite(int16_t handle, uint16_t count, const void* buffer, bool* diskFull) {
    const int32_t reported = handle >= 0 ? ThePc().DosWrite(handle, count, buffer) : -kErrInvalidHandle;
    if (diskFull != nullptr) *diskFull = reported >= 0 && reported < count;
    return CountDone(reported, count);
}

void HandleSetTime(int16_t handle, uint16_t time, uint16_t date) {
    if (handle >= 0) ThePc().DosSetFileTime(handle, time, date);
}

bool HandleCommit(int16_t handle) {
    if (handle < 0) return false;
    const int16_t result = ThePc().DosCommit(handle);
    return result == 0 || result == -kErrInvalidFunction;
}

bool DeleteFile(const Text& path) { return ThePc().DosDelete(Asciiz(path).z) == 0; }

void SetAttributes(const Text& path, uint8_t attr) { ThePc().DosSetAttr(Asciiz(path).z, attr); }

bool RenameFile(const Text& from, const Text& to) {
    return ThePc().DosRename(Asciiz(from).z, Asciiz(to).z) == 0;
}

bool FindFirst(const char* pattern, uint8_t attr, FindData& dta) {
    return ThePc().DosFindFirst(pattern, attr, dta) == 0;
}

bool FindFirst(const Text& pattern, uint8_t attr, FindData& dta) {
    return FindFirst(Asciiz(pattern).z, attr, dta);
}

bool FindNext(FindData& dta) { return ThePc().DosFindNext(dta) == 0; }

void RunProgram(const char* program, const Text& tail) { ThePc().DosExec(program, Asciiz(tail).z); }

void EndProgram(uint8_t code) {
    ThePc().DosExit(code);
    __builtin_unreachable();
}

const uint8_t* CommandTail(uint8_t& length) { return ThePc().CommandTail(length); }

const char* ProgramPath() { return ThePc().ProgramPath(); }

const char* GetEnv(const char* name) { return ThePc().GetEnv(name); }

bool KeysAboveAsciiAreLetters() { return ThePc().KeysAboveAsciiAreLetters(); }

}  // namespace wm
