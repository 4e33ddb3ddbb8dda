// The core's only door to DOS: one thin wrapper per DOS service the core
// uses, each making one call and reading its outcome back at once. Paths are
// texts of at most 255 characters, passed to DOS with a zero byte. This is
// the seam for tracing and fault decorators and for the DOS PC: nothing else
// in the core calls the PC's DOS side.
#pragma once

#include "base/text.h"
#include "pc/pc.h"

namespace wm {

// ---- Keyboard ------------------------------------------------------------------
uint8_t ReadKeyByte();  // 07h: one key, no echo; 0 and then the scan code for an extended key
bool KeysAboveAsciiAreLetters();  // the PC's answer (pc/pc.h)

// ---- Drives and directories --------------------------------------------------------
void SelectDrive(uint8_t drive);  // 0Eh (0 = A:); an absent drive changes nothing
uint8_t CurrentDrive();           // 19h (0 = A:)
// 36h for the current drive: false when DOS refuses (the fields then mean nothing).
bool SpaceOfCurrentDrive(DiskFree& space);
// Its free bytes as the three fields multiply, 0 when DOS refuses.
int64_t FreeBytesOfCurrentDrive();
void MakeDir(const Text& path);    // 39h, a failure is ignored
bool ChangeDir(const Text& path);  // 3Bh: true when done
// 4408h and MSCDEX's 150Bh for a drive (0 = A:): removable media, a CD-ROM.
// A drive that cannot tell (a redirected one) is not removable.
bool DriveRemovable(uint8_t drive);
bool CdRomDrive(uint8_t drive);
// 47h for the current drive, without drive and leading "\" ("" for the root
// and when DOS refuses), its first 255 characters.
Text CurrentDir();

// ---- Files ---------------------------------------------------------------------------
// A negative handle (a failed open) reads, writes, seeks and closes nothing.
// 3Dh; by default for reading only, sharing permitted: the installer never
// writes to the files it reads, and a read-only copy or medium must serve.
int16_t HandleOpen(const Text& path, uint8_t mode = kOpenRead | kShareDenyNone);
int16_t HandleCreate(const Text& path, uint8_t attr = kAttrArchive);  // 3Ch
// 3Eh and 42h (from the start): true when done; callers that can go on
// either way ignore it.
bool HandleClose(int16_t handle);
bool HandleSeek(int16_t handle, int32_t position);
// 3Fh / 40h: the count DOS reports; 0 on a failure; never above count.
uint16_t HandleRead(int16_t handle, uint16_t count, void* buffer);
// diskFull, when given, tells whether DOS wrote fewer bytes without an error,
// its way of saying the disk is full.
uint16_t HandleWrite(int16_t handle, uint16_t count, const void* buffer, bool* diskFull = nullptr);
// 48h for the PC's far block: true when it is the program's; otherwise the
// largest block DOS could give, in paragraphs, is in largest. 49h gives it
// back (a failure changes nothing the program can mend).
bool AllocateFarBlock(uint16_t& largest);
void FreeFarBlock();
// 3Fh into the PC's far block from offset, counted as HandleRead.
uint16_t HandleReadFar(int16_t handle, uint16_t offset, uint16_t count);
void HandleSetTime(int16_t handle, uint16_t time, uint16_t date);  // 57h/01h, failure ignored
// 68h: true once the file is on the disk, and on a DOS without the
// function, where nothing more can be done; false when the disk refused.
bool HandleCommit(int16_t handle);
bool DeleteFile(const Text& path);                        // 41h: true when done
void SetAttributes(const Text& path, uint8_t attr);       // 43h/01h, failure ignored
bool RenameFile(const Text& from, const Text& to);        // 56h: true when done
// 4Eh: true when an entry matches; it is in dta. 4Fh: the search's next one.
bool FindFirst(const char* pattern, uint8_t attr, FindData& dta);
bool FindFirst(const Text& pattern, uint8_t attr, FindData& dta);
bool FindNext(FindData& dta);

// ---- Programs ------------------------------------------------------------------------
// 4Bh/00h: runs the program with the command tail; neither a failed start
// nor the child's code is reported.
void RunProgram(const char* program, const Text& tail);
// 4Ch: ends the program with the exit code (a call through the interface
// does not carry DosExit's noreturn to the compiler).
[[noreturn]] void EndProgram(uint8_t code);
// The command tail (PSP:80h), the program's own path and an environment
// variable, as the PC has them (nullptr when absent).
const uint8_t* CommandTail(uint8_t& length);
const char* ProgramPath();
const char* GetEnv(const char* name);

}  // namespace wm
