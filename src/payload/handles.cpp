// The DOS handle operations: one DOS call each, the outcome read back at once.
// A negative handle is a failed open and reaches no DOS call, so whatever
// that error code would mean as a handle (a device, another file) is never
// read, written, moved or closed.
#include "payload/payload.h"
#include "pc/pc.h"

namespace wm {

namespace {

// A DOS count as the caller may use it: 0 for a failure, never above count.
uint16_t CountDone(int32_t reported, uint16_t count) {
    if (reported < 0) return 0;
    return reported > count ? count : uint16_t(reported);
}

}  // namespace

int16_t HandleOpen(const Text& path) {
    char z[256];
    ToAsciiz(path, z);
    // Reading only: the installer never writes to the files it opens, and a
    // read-only copy or medium must serve as well.
    return ThePc().DosOpen(z, kOpenRead | kShareDenyNone);
}

int16_t HandleCreate(const Text& path) {
    char z[256];
    ToAsciiz(path, z);
    return ThePc().DosCreate(z, kAttrArchive);
}

bool FindFirst(const Text& pattern, uint8_t attr, FindData& dta) {
    char z[256];
    ToAsciiz(pattern, z);
    return ThePc().DosFindFirst(z, attr, dta) == 0;
}

void DeleteFile(const Text& path) {
    char z[256];
    ToAsciiz(path, z);
    ThePc().DosDelete(z);
}

void HandleClose(int16_t handle) {
    if (handle >= 0) ThePc().DosClose(handle);
}

void HandleSeek(int16_t handle, int32_t position) {
    if (handle >= 0) ThePc().DosSeek(handle, position, 0);
}

uint16_t HandleRead(int16_t handle, uint16_t count, void* buffer) {
    if (handle < 0) return 0;
    return CountDone(ThePc().DosRead(handle, count, buffer), count);
}

uint16_t HandleWrite(int16_t handle, uint16_t count, const void* buffer) {
    if (handle < 0) return 0;
    return CountDone(ThePc().DosWrite(handle, count, buffer), count);
}

}  // namespace wm
