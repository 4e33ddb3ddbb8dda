// The host PC: the installer's machine on a POSIX system. Its DOS side maps
// drives and paths onto the host file system (host_dos.cpp) and runs
// programs (host_dos_exec.cpp); its terminal side presents video memory on
// the controlling terminal and decodes keys into the BIOS keyboard ring
// (host_terminal.cpp).
// The host PC uses the C library and POSIX only: no C++ runtime, no heap
// through new.
#pragma once

#include "pc/pc.h"

namespace wm::host {

class HostPc final : public wm::Pc {
public:
    // ---- DOS side (host_dos.cpp) ----
    uint8_t DosSelectDrive(uint8_t drive) override;
    uint8_t DosCurrentDrive() override;
    bool DosFreeSpace(uint8_t drive, wm::DiskFree& out) override;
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
    int16_t DosFindFirst(const char* pattern, uint8_t attr, wm::FindData& dta) override;
    int16_t DosFindNext(wm::FindData& dta) override;
    int16_t DosRename(const char* from, const char* to) override;
    int16_t DosSetFileTime(int16_t handle, uint16_t time, uint16_t date) override;
    int16_t DosCommit(int16_t handle) override;
    int16_t DosDriveRemovable(uint8_t drive) override;
    bool CdRomDrive(uint8_t drive) override;
    const uint8_t* CommandTail(uint8_t& length) override;
    const char* ProgramPath() override;
    const char* GetEnv(const char* name) override;

    // ---- Programs (host_dos_exec.cpp) ----
    // What DOS has no call for, and the shell above needs: the host path a
    // DOS path names, existing components in the spelling found, the last
    // as given when nothing is there (0 or -DOS error; -kErrPathNotFound
    // when it is longer than size); and a host program run with argv
    // (nullptr-ended) as every child of 4Bh is, its wait status into
    // status (0 or -DOS error when it could not be started).
    int16_t HostPathOf(const char* dosPath, char* out, size_t size);
    int16_t RunHostProgram(const char* file, char* const argv[], int& status);
    // What carries out a tail given to the PC's own interpreter, the one
    // COMSPEC names when the environment names none (kBuiltinShell): 4Bh's
    // answer. Without one, 4Bh finds no such program.
    using Interpreter = int16_t (*)(HostPc& pc, const char* tail);
    void SetInterpreter(Interpreter interpreter) { interpreter_ = interpreter; }

    // ---- Terminal side (host_terminal.cpp) ----
    uint8_t DosReadKey() override;
    bool KeysAboveAsciiAreLetters() override { return true; }  // decoded from the terminal's own text
    uint16_t BiosEquipment() override;
    uint8_t BiosVideoMode() override;
    void BiosSetCursorShape(uint16_t shape) override;
    void BiosSetCursorPos(uint8_t row, uint8_t col) override;
    void BiosGetCursorPos(uint8_t& row, uint8_t& col) override;
    void BiosTeletype(uint8_t ch) override;
    void BiosSetBorder(uint8_t colour) override;
    bool BiosKeyWaiting() override;
    uint8_t PeekByte(uint16_t segment, uint16_t offset) override {
        const uint8_t* at = wm::PlainFarByte(bda_, video_, segment, offset);
        return at != nullptr ? *at : 0;
    }
    void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) override {
        if (uint8_t* at = wm::PlainFarByte(bda_, video_, segment, offset)) *at = value;
    }
    // The machine's own memory, for the terminal side and tests.
    uint8_t* BiosDataArea() { return bda_; }
    uint8_t* VideoMemory(uint16_t = wm::kColourSegment) { return video_; }

    // ---- Exit (host_pc.cpp) ----
    [[noreturn]] void DosExit(uint8_t code) override;

    // ---- Between the two sides ----
    // DOS side: drives, current directories, command tail, program path and
    // environment from the arguments and the process environment.
    void StartDos(int argc, char** argv);
    // Terminal side: opens the controlling terminal (or keys from standard
    // input when it is no terminal), installs the restoring signal handlers.
    // inputEnded is the line said when scripted keys run out while one is
    // awaited (nullptr: none); the program then ends with kExitFatal.
    void StartTerminal(const char* inputEnded);
    // Terminal side: sends the changed cells now (before a child runs).
    void PresentNow();
    // Terminal side: presents when enough time has passed since the last
    // presentation; the DOS side calls it on file operations so a progress
    // bar visibly grows.
    void PresentSometimes();
    // Terminal side: final presentation, cursor left where the kit's cursor
    // stands, modes, colours and cursor restored. Safe to call twice.
    void RestoreTerminal();
    // DOS side: makes the renames done so far durable (fsync of the folder
    // they were done in); at exit, and before a rename in another folder.
    void SyncRenames();
    // What runs at exit once the terminal is restored, before the process
    // ends: the part of the shell that started the program (src/hostshell).
    using ExitHook = void (*)(HostPc& pc, uint8_t code);
    void SetExitHook(ExitHook hook) { exitHook_ = hook; }

private:
    uint8_t bda_[wm::kBdaSize] = {};
    uint8_t video_[wm::kVideoBytes] = {};
    ExitHook exitHook_ = nullptr;
    Interpreter interpreter_ = nullptr;
};

}  // namespace wm::host
