// STUB: replaced by the payload's implementation.
#include "payload/payload.h"
namespace wm {
uint8_t ProgramHead[kProgramHeadSize];
int32_t DirectoryOffset = kDosDirectoryOffset;
const char* const EntryNames[kEntryCount] = {"WM.EXE", "WMUTIL.EXE", "WM01.160", "WM02.160", "WM03.160", "WM04.160", "WM05.160", "X00.EXE", "MCFILES.ZIP", "MCFILES.LST", "PCFILES.ZIP", "PCFILES.LST", "USA-EAST.COS", "WM-USA.TXT", "WM-LIC.TXT", "WMNET.047", "WMHELP.TXT", "WMHELP.IDX"};
int16_t HandleOpen(const Text&) { return -2; }
int16_t HandleCreate(const Text&) { return -2; }
void HandleClose(int16_t) {}
void HandleSeek(int16_t, int32_t) {}
uint16_t HandleRead(int16_t, uint16_t, void*) { return 0; }
uint16_t HandleWrite(int16_t, uint16_t, const void*) { return 0; }
int32_t TotalSize() { return 0; }
int32_t EntrySize(int) { return 0; }
int32_t EntryOffset(int) { return 0; }
uint8_t EntryKey(int) { return 0; }
void OpenRelease() {}
void ValidateRelease(int32_t) {}
void ExtractEntry(int) {}
}
