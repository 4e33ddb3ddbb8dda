// The PC: the one narrow interface between the installer's core and a machine.
//
// Each operation stands for one DOS (INT 21h) or BIOS service and keeps its
// contract: what it is given, what it reports, which DOS error means what. A
// PC implements machine facts only (how a file is opened, never when the
// installer opens one). Every operation has a safe default here, so a PC
// overrides what its machine has; no operation is pure, as the core must not
// need the C++ runtime.
//
// Conventions:
// - Paths are ASCIIZ DOS paths: optional "X:" drive, "\" or "/" separators,
//   relative to the drive's current directory unless they start with one.
// - Results: a value >= 0 is success (a handle, a count, a position);
//   a negative value is the DOS error code negated (see DosError).
// - Drive numbers: 0 = A: for select/current drive; 0 = default, 1 = A: for
//   free space and current directory, as DOS numbers them.
#pragma once

#include "pc/machine.h"

namespace wm {

// DOS error codes (AX after a failed call with CF set).
enum DosError : int16_t {
    kErrInvalidFunction = 1,
    kErrFileNotFound = 2,
    kErrPathNotFound = 3,
    kErrTooManyOpenFiles = 4,
    kErrAccessDenied = 5,
    kErrInvalidHandle = 6,
    kErrInsufficientMemory = 8,
    kErrInvalidAccess = 12,
    kErrInvalidDrive = 15,
    kErrCurrentDirectory = 16,
    kErrNotSameDevice = 17,
    kErrNoMoreFiles = 18,
    kErrWriteProtect = 19,
    kErrGeneralFailure = 31,
    kErrSharingViolation = 32,
    kErrFileExists = 80,
};

// File attribute bits (directory entries, 43h, 4Eh search attributes).
enum : uint8_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

// Open mode bytes for 3Dh: access in bits 0-2, sharing in bits 4-6.
enum : uint8_t {
    kOpenRead = 0x00,
    kOpenWrite = 0x01,
    kOpenReadWrite = 0x02,
    kShareCompat = 0x00,
    kShareDenyNone = 0x40,
};

// The disk transfer area as find-first/find-next fill it (43 bytes on DOS).
// `reserved` belongs to the PC: it carries the search on to find-next, so a
// search is continued only through the same FindData.
struct FindData {
    uint8_t reserved[21];
    uint8_t attr;
    uint16_t time;  // DOS packed time: hour*2048 + minute*32 + second/2
    uint16_t date;  // DOS packed date: (year-1980)*512 + month*32 + day
    uint32_t size;
    char name[13];  // ASCIIZ, upper case 8.3 as DOS returns it (the host may
                    // return an exact-name match in its own spelling)
};

// Free disk space as 36h reports it in AX, BX, CX, DX.
struct DiskFree {
    uint16_t sectorsPerCluster;  // AX
    uint16_t freeClusters;       // BX
    uint16_t bytesPerSector;     // CX
    uint16_t totalClusters;      // DX
};

// The exit code of every fatal end: the core's, and a PC's own when it must
// end the program itself (keys that ran out in a scripted run).
constexpr uint8_t kExitFatal = 200;

class Pc {
public:
    // ---- DOS services (INT 21h) ------------------------------------------
    // 07h: waits for one key, no echo, Ctrl+C is the character 3. An extended
    // key gives 0 first and its scan code on the next call.
    virtual uint8_t DosReadKey();
    // What a character from 80h up that 07h gives is: on DOS a byte typed
    // with Alt and the keypad, which a field takes as the extended key of
    // that number (false); on a machine whose keyboard sends the letters of
    // code page 437 as what they are, such as a terminal, a letter (true).
    // A machine fact, no DOS service.
    virtual bool KeysAboveAsciiAreLetters();
    // 0Eh: select drive (0 = A:). Returns the number of logical drives; an
    // absent drive leaves the current one unchanged.
    virtual uint8_t DosSelectDrive(uint8_t drive);
    // 19h: current drive (0 = A:).
    virtual uint8_t DosCurrentDrive();
    // 36h: free space of a drive (0 = default, 1 = A:). False for an invalid
    // drive (AX = FFFFh); the 16-bit fields are clamped as DOS reports them.
    virtual bool DosFreeSpace(uint8_t drive, DiskFree& out);
    // 39h: make one directory level. 0 or -error (3 path not found, 5 access
    // denied, also when it exists).
    virtual int16_t DosMakeDir(const char* path);
    // 3Bh: change the current directory of the drive the path names (not the
    // current drive). 0 or -3.
    virtual int16_t DosChangeDir(const char* path);
    // 3Ch: create or truncate a file with the attribute, open for reading and
    // writing. The handle or -error (3, 4, 5).
    virtual int16_t DosCreate(const char* path, uint8_t attr);
    // 3Dh: open an existing file with the mode byte. The handle or -error
    // (2, 3, 4, 5 also for write access to a read-only file, 12).
    virtual int16_t DosOpen(const char* path, uint8_t mode);
    // 3Eh: close. 0 or -6. File dates set by 57h are recorded on close.
    virtual int16_t DosClose(int16_t handle);
    // 3Fh: read up to count bytes. The count read (0 at the end of the file,
    // fewer than asked near it; never more than count) or -error. Bytes of
    // buf past the count read are left as they were.
    virtual int32_t DosRead(int16_t handle, uint16_t count, void* buf);
    // 40h: write count bytes. The count written (fewer when the disk is full)
    // or -error. A count of 0 truncates the file at the current position.
    virtual int32_t DosWrite(int16_t handle, uint16_t count, const void* buf);
    // 41h: delete a file. 0 or -error (2, 3, 5 for a read-only file).
    virtual int16_t DosDelete(const char* path);
    // 42h: move the file pointer (method 0 start, 1 current, 2 end). The new
    // position or -error (1, 6).
    virtual int32_t DosSeek(int16_t handle, int32_t offset, uint8_t method);
    // 43h subfunction 00h: the attributes of a file or directory, or -error.
    virtual int16_t DosGetAttr(const char* path);
    // 43h subfunction 01h: set the attributes (read-only, hidden, system,
    // archive). 0 or -error (2, 3, 5).
    virtual int16_t DosSetAttr(const char* path, uint8_t attr);
    // 47h: current directory of a drive (0 = default, 1 = A:) without drive
    // and leading "\" ("" for the root), ASCIIZ into out. DOS gives at most
    // 64 bytes; a host may give up to 255. 0 or -15.
    virtual int16_t DosCurrentDir(uint8_t drive, char (&out)[256]);
    // 4Bh subfunction 00h: load and run program with the command tail (the
    // text after the program name, at most 126 characters; the PC adds the
    // length byte and the carriage return). Returns after the child ended:
    // 0, or -error when it could not be started. The child's code is not
    // reported. A PC whose machine has no command interpreter of its own may
    // carry out the tail itself; see its documentation.
    virtual int16_t DosExec(const char* program, const char* tail);
    // 4Eh: find the first entry matching the pattern (wildcards in the last
    // component only) with the search attribute: normal files always, hidden,
    // system and directory entries only when asked for. 0 or -error (2, 3,
    // 18 no more files).
    virtual int16_t DosFindFirst(const char* pattern, uint8_t attr, FindData& dta);
    // 4Fh: the next match of the search in dta. 0 or -18.
    virtual int16_t DosFindNext(FindData& dta);
    // 56h: rename (or move within a drive). 0 or -error (2, 3, 5, 17).
    virtual int16_t DosRename(const char* from, const char* to);
    // 57h subfunction 01h: set date and time of an open file, recorded when
    // it is closed. 0 or -6.
    virtual int16_t DosSetFileTime(int16_t handle, uint16_t time, uint16_t date);
    // 68h: commit file: the handle's data and directory entry reach the disk
    // before this returns. 0 or -error (6; a failed write-back, -31). DOS
    // before 3.3 has no such function and answers 1: nothing to wait for.
    virtual int16_t DosCommit(int16_t handle);
    // 4408h: 0 when the drive (0 = default, 1 = A:) holds removable media, 1
    // when it is fixed, or -error (1 for a drive whose driver cannot tell, as
    // a redirected one; 15 invalid drive).
    virtual int16_t DosDriveRemovable(uint8_t drive);
    // 4Ch: end the program with an exit code. Does not return.
    [[noreturn]] virtual void DosExit(uint8_t code);

    // ---- Program start-up (PSP and environment block) --------------------
    // PSP:80h and 81h: the command tail's bytes and length (at most 127).
    virtual const uint8_t* CommandTail(uint8_t& length);
    // The full DOS path of the program's own file, as the environment block
    // gives it after the variables; nullptr when it is not known.
    virtual const char* ProgramPath();
    // A variable of the environment block, or nullptr.
    virtual const char* GetEnv(const char* name);

    // ---- BIOS --------------------------------------------------------------
    // INT 11h: the equipment word; bits 4-5 = 11b is an 80x25 monochrome
    // adapter as initial video mode.
    virtual uint16_t BiosEquipment();
    // INT 10h 0Fh: the current video mode (7 monochrome, 3 colour text).
    virtual uint8_t BiosVideoMode();
    // INT 10h 00h: set the video mode; the page is cleared, the cursor goes
    // to the top-left corner and takes the mode's default shape.
    virtual void BiosSetVideoMode(uint8_t mode);
    // INT 10h 01h: cursor shape, start scan line high byte, end line low.
    virtual void BiosSetCursorShape(uint16_t shape);
    // INT 10h 02h and 03h: cursor position of page 0, row and column from 0.
    virtual void BiosSetCursorPos(uint8_t row, uint8_t col);
    virtual void BiosGetCursorPos(uint8_t& row, uint8_t& col);
    // INT 10h 0Eh: teletype output; the core uses it only for the bell (7),
    // which sounds and moves nothing.
    virtual void BiosTeletype(uint8_t ch);
    // INT 10h 0Bh, BH = 0: border (overscan) colour, 0-15.
    virtual void BiosSetBorder(uint8_t colour);
    // INT 2Fh 150Bh: true when MSCDEX is installed and serves the drive
    // (0 = A:) as a CD-ROM.
    virtual bool CdRomDrive(uint8_t drive);
    // INT 16h 01h: true when a keystroke waits in the keyboard ring; it is
    // not consumed.
    virtual bool BiosKeyWaiting();

    // ---- Far memory ----------------------------------------------------------
    // The BIOS data area (segment 0040h, keyboard ring included) and text
    // page 0 (B800h or B000h), a byte or a word at a time. On DOS both lie
    // outside the program's data segment, and the keyboard interrupt moves
    // the ring's tail while the program runs, so the core keeps no copy of
    // either: every access reaches the machine, and a PC presents the page
    // as the core leaves it. Other segments read as 0 and take no stores.
    // These are no DOS or BIOS service: a PC does not count them as one.
    virtual uint8_t PeekByte(uint16_t segment, uint16_t offset);
    virtual void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
    virtual uint16_t PeekWord(uint16_t segment, uint16_t offset);
    virtual void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);

    // ---- The far block -------------------------------------------------------
    // kFarBlockSize bytes that are the program's from start-up on, but for
    // the time a child program runs, outside its data segment where the
    // machine has one (on DOS a segment of its own from 48h, as the data
    // segment has no room for them). The program file's head lives there.
    // Offsets count from 0.
    // 48h: the block becomes the program's (0, also when it is already), or
    // -8 with largest set to the largest block DOS could give, in paragraphs
    // (48h with BX = FFFFh).
    virtual int16_t DosAllocFarBlock(uint16_t& largest);
    // 49h: the block goes back to DOS, so a child program can use its
    // memory; its bytes are lost. 0 or -error.
    virtual int16_t DosFreeFarBlock();
    // 3Fh into the block from offset: as DosRead; -8 when the block is not
    // the program's, -1 when the bytes would pass the block's end.
    virtual int32_t DosReadFar(int16_t handle, uint16_t offset, uint16_t count);
    virtual uint8_t FarByte(uint16_t offset);  // 0 where there is no block
    virtual void SetFarByte(uint16_t offset, uint8_t value);

protected:
    constexpr Pc() = default;  // a PC can be constant-initialised
    ~Pc() = default;  // never deleted through the interface
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;
};

// For a PC that keeps its BIOS data area (kBdaSize bytes) and one text page
// (kVideoBytes, answering for both video segments) as plain memory: where
// segment:offset lands, or nullptr outside them.
uint8_t* PlainFarByte(uint8_t* bda, uint8_t* page, uint16_t segment, uint16_t offset);

// The machine the core runs on, set once before the core starts.
void SetPc(Pc& pc);
Pc& ThePc();

}  // namespace wm
