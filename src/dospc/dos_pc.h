// The DOS PC: the core's machine on a real (or emulated) DOS PC. Each
// operation is the INT 21h, INT 10h, INT 11h or INT 16h service its contract
// in pc/pc.h names; far memory (video, BIOS data area, PSP, environment, the
// far block) is reached only here.
//
// Memory model: the code has a segment of its own; one data segment holds
// data, .bss and the stack with DS = ES = SS, as -m16 code assumes. Near
// pointers are offsets in it. The far block is a segment from 48h.
//
// Keys: from the BIOS, unless standard input is redirected (4400h on handle
// 0 does not report the console): then each key is read from standard input
// (3Fh), a key counts as waiting only on the second empty test in a row with
// no other service asked for in between, and the end of the input ends the
// program with the line the PC was made with and exit code 200.
//
// Breaks and disk errors: BREAK is OFF while the program runs (the user's
// state comes back at every exit, all of which are 4Ch); Ctrl+C and
// Ctrl+Break go to the program's INT 23h, which goes on; a critical error
// to its INT 24h, which answers Fail where DOS allows it (3.1 and later
// say so in AH), else Ignore (DOS 2 and 3.0 know no Fail), so the call
// returns an error the core already handles and DOS writes nothing.
#pragma once

#include "dospc/dos_regs.h"
#include "pc/pc.h"

namespace wm::dos {

class DosPc final : public Pc {
public:
    // inputEnded: what to say when redirected keys run out.
    constexpr explicit DosPc(const char* inputEnded)
        : inputEnded_(inputEnded), inputEndedLength_(uint16_t(__builtin_strlen(inputEnded))) {}

    // Reads the PSP and the environment, sets BREAK OFF and the program's
    // own Ctrl+C and critical-error handlers, learns where keys come from.
    // Called once before the core starts.
    void Start();

    uint8_t DosReadKey() override;
    uint8_t DosSelectDrive(uint8_t drive) override;
    uint8_t DosCurrentDrive() override;
    bool DosFreeSpace(uint8_t drive, DiskFree& out) override;
    int16_t DosMakeDir(const char* path) override;
    int16_t DosChangeDir(const char* path) override;
    int16_t DosCreate(const char* path, uint8_t attr) override;
    int16_t DosOpen(const char* path, uint8_t mode) override;
    int16_t DosClose(int16_t handle) override;
    int32_t DosRead(int16_t handle, uint16_t count, void* buf) override;
    int32_t DosWrite(int16_t handle, uint16_t count, const void* buf) override;
    int16_t DosDelete(const char* path) override;
    int32_t DosSeek(int16_t handle, int32_t offset, uint8_t method) override;
    int16_t DosGetAttr(const char* path) override;
    int16_t DosSetAttr(const char* path, uint8_t attr) override;
    int16_t DosCurrentDir(uint8_t drive, char (&out)[256]) override;
    int16_t DosExec(const char* program, const char* tail) override;
    int16_t DosFindFirst(const char* pattern, uint8_t attr, FindData& dta) override;
    int16_t DosFindNext(FindData& dta) override;
    int16_t DosRename(const char* from, const char* to) override;
    int16_t DosSetFileTime(int16_t handle, uint16_t time, uint16_t date) override;
    int16_t DosCommit(int16_t handle) override;
    int16_t DosDriveRemovable(uint8_t drive) override;
    [[noreturn]] void DosExit(uint8_t code) override;

    const uint8_t* CommandTail(uint8_t& length) override;
    const char* ProgramPath() override;
    const char* GetEnv(const char* name) override;

    uint16_t BiosEquipment() override;
    uint8_t BiosVideoMode() override;
    void BiosSetVideoMode(uint8_t mode) override;
    void BiosSetCursorShape(uint16_t shape) override;
    void BiosSetCursorPos(uint8_t row, uint8_t col) override;
    void BiosGetCursorPos(uint8_t& row, uint8_t& col) override;
    void BiosTeletype(uint8_t ch) override;
    void BiosSetBorder(uint8_t colour) override;
    bool CdRomDrive(uint8_t drive) override;
    bool BiosKeyWaiting() override;

    uint8_t PeekByte(uint16_t segment, uint16_t offset) override;
    void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) override;
    uint16_t PeekWord(uint16_t segment, uint16_t offset) override;
    void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) override;

    int16_t DosAllocFarBlock(uint16_t& largest) override;
    int16_t DosFreeFarBlock() override;
    int32_t DosReadFar(int16_t handle, uint16_t offset, uint16_t count) override;
    uint8_t FarByte(uint16_t offset) override;
    void SetFarByte(uint16_t offset, uint8_t value) override;

private:

    // 1Ah: the disk transfer area is dta_, which a child program may have
    // moved, so every search sets it again.
    void UseOwnDta();
    void SetBreak(uint8_t state);  // 3301h
    // One byte of standard input; the end of it ends the program.
    uint8_t ScriptByte();

    const char* inputEnded_;
    uint16_t inputEndedLength_;

    bool scripted_ = false;   // keys from standard input, not the BIOS
    uint32_t emptyTestMark_ = ~0u;  // DosServices at the last key test that found nothing
    int16_t scriptKey_ = -1;  // a key read ahead by the waiting test
    uint16_t farSegment_ = 0;  // 0: the block is not the program's
    uint8_t breakState_ = 0;   // the user's BREAK, put back at exit
    uint8_t tailLength_ = 0;
    uint8_t tail_[128] = {};
    char programPath_[256] = {};
    char envValue_[256] = {};
    uint8_t dta_[43] = {};
};

}  // namespace wm::dos
