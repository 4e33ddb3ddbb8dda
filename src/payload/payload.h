// The release payload: the program file's layout and directory, and the
// extraction of the eighteen files.
#pragma once

#include "base/text.h"
#include "dos/dos_calls.h"
#include "payload/format.h"

namespace wm {

// ---- The program file --------------------------------------------------------
// ProgramHead: the file's first 46,000 bytes, then the 382 directory bytes
// read from DirectoryOffset (unmasked in place). It lives in the PC's far
// block, as a DOS program's data segment has no room for it; index 0 is
// position 1.
static_assert(kProgramHeadSize <= kFarBlockSize);
uint8_t ProgramHeadByte(int32_t index);
extern int32_t DirectoryOffset;

// The eighteen names the entries are written under, entry 1 first.
extern const char* const EntryNames[kEntryCount];

// Accessors of the unmasked directory; k counts from 1.
int32_t TotalSize();
int32_t EntrySize(int k);
int32_t EntryOffset(int k);
uint8_t EntryKey(int k);

// The end of the executable image in a program file, from its own header
// (ELF section and segment tables, or the MZ header's page counts). `read`
// fills buf with up to n bytes at offset and returns how many it gave.
// Returns -1 when the header is neither or cannot be read.
using ReadAtFn = int32_t (*)(void* context, int32_t offset, void* buf, int32_t n);
int32_t ExecutableImageEnd(ReadAtFn read, void* context);

// Puts ProgramHead and DirectoryOffset back to their start values (part of
// ResetInstallerState).
void ResetPayloadState();

void OpenRelease();  // ReleaseHandle := HandleOpen(own path)
// Fills ProgramHead, unmasks and checks the directory; on failure writes its
// line and ends with exit code 200.
void ValidateRelease(int32_t programSize);
// Writes entry k (1..18) into the current directory, painting the bar.
void ExtractEntry(int k);

}  // namespace wm
