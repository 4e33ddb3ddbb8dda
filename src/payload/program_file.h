// The program file: its head and directory, the entries' names, and
// opening and validating the release.
#pragma once

#include "base/text.h"
#include "payload/format.h"
#include "pc/machine.h"

namespace wm {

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

// Puts ProgramHead and DirectoryOffset back to their start values (part of
// ResetInstallerState).
void ResetPayloadState();

void OpenRelease();  // ReleaseHandle := HandleOpen(own path)
// Has the far block for ProgramHead, fills it, unmasks and checks the
// directory; on failure writes its line and ends with exit code 200.
void ValidateRelease(int32_t programSize);
// Runs a program without ProgramHead's block, so the child has its memory,
// then has the block and reads ProgramHead again. When either fails, the
// line says so on a cleared screen and the program ends with exit code 200.
void RunWithoutProgramHead(const char* program, const Text& tail);

}  // namespace wm
