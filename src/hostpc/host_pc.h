// The host PC: the installer's machine on a POSIX system. Its DOS side maps
// drives and paths onto the host file system (host_dos.cpp) and runs
// programs (host_dos_exec.cpp); its terminal side presents video memory on
// the controlling terminal and decodes keys into the BIOS keyboard ring
// (host_terminal.cpp).
// The host PC uses the C library and POSIX only: no C++ runtime, no heap
// through new.
#pragma once

#include "doslayer/disk_pc.h"

namespace wm::host {

// The DOS layer's state: one host PC per process.
extern wm::DiskPc::State gDosState;

class HostPc final : public wm::DiskPc {
public:
    constexpr HostPc() : DiskPc(gDosState) {}

    // ---- DOS side (host_dos.cpp; the DOS layer carries out the file services) ----
    int16_t DosExec(const char* program, const char* tail) override;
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
    int16_t HostPath(const char* dosPath, char* out, size_t size);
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
    // ---- The drive back-end under the DOS layer (host_dos.cpp) ----
    bool DiskPresent(int drive) override;
    bool DiskKeepsNames() override { return true; }
    void DiskRoot(wm::DiskPlace& place) override;
    int16_t DiskFind(wm::DiskPlace& place, const char* name, bool exact) override;
    void DiskStat(wm::DiskPlace& place) override;
    bool DiskDosText(const char* below, char* out, size_t size) override;
    bool DiskList(const wm::DiskPlace& dir, wm::DiskSeen seen, void* search) override;
    int16_t DiskMakeDir(const wm::DiskPlace& place) override;
    int16_t DiskRemove(const wm::DiskPlace& place) override;
    bool DiskSame(const wm::DiskPlace& a, const wm::DiskPlace& b) override;
    int16_t DiskRename(const wm::DiskPlace& from, const wm::DiskPlace& to) override;
    int16_t DiskSetAttr(const wm::DiskPlace& place, uint8_t attr) override;
    int16_t DiskOpen(int16_t handle, const wm::DiskPlace& place, uint8_t access, bool create, uint8_t attr) override;
    int32_t DiskRead(int16_t handle, uint32_t at, uint16_t count, void* buf) override;
    int32_t DiskWrite(int16_t handle, uint32_t at, uint16_t count, const void* buf) override;
    int16_t DiskSize(int16_t handle, uint32_t& size) override;
    int16_t DiskCommit(int16_t handle) override;
    int16_t DiskClose(int16_t handle, const Handle& h) override;
    bool DiskFreeSpace(int drive, wm::DiskFree& out) override;
    int16_t DiskRemovable(int drive) override;

    uint8_t bda_[wm::kBdaSize] = {};
    uint8_t video_[wm::kVideoBytes] = {};
    ExitHook exitHook_ = nullptr;
    Interpreter interpreter_ = nullptr;
};

}  // namespace wm::host
