// The simulated PC the tests run the core on: in-memory drives, directories,
// files, attributes, timestamps and free space; scripted keys through the BIOS
// keyboard ring; video memory readable cell by cell; exec recorded; the exit
// captured; and fault injection. Test code only: it uses the full C++ library.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/pc.h"

namespace wm::sim {

// The operations that faults can be injected into.
enum class Op {
    ReadKey, SelectDrive, FreeSpace, MakeDir, ChangeDir, Create, Open, Close, Read,
    Write, Delete, Seek, GetAttr, SetAttr, CurrentDir, Exec, FindFirst, FindNext,
    Rename, SetFileTime,
};

struct ExecCall {
    std::string program;     // as the core passed it
    std::string tail;        // as the core passed it
    std::string currentDir;  // "C:\DIR" at the moment of the call
};

// One keystroke: a character (scan 0 unless given), or an extended key
// (character 0 and its scan code), as the BIOS ring holds them.
struct Key {
    uint8_t ch = 0;
    uint8_t scan = 0;
};

class SimPc : public wm::Pc {
public:
    // Drive C: with an empty root as the current directory, 100 MB free, a
    // colour display, no program path, no keys.
    SimPc();
    ~SimPc();

    // ---- Drives, directories and files (paths "C:\DIR\NAME", any case) ----
    void AddDrive(char letter, uint64_t freeBytes = 100'000'000);
    void RemoveDrive(char letter);
    // Free space: 512-byte sectors, 8 per cluster; writes use it up and stop
    // short when it is gone (disk full).
    void SetFreeBytes(char letter, uint64_t bytes);
    uint64_t FreeBytes(char letter) const;
    void SetReadOnlyDrive(char letter, bool readOnly);  // refuses every change
    void MakeDirs(const std::string& path);             // every missing level
    void PutFile(const std::string& path, const std::string& bytes,
                 uint8_t attr = wm::kAttrArchive, uint16_t date = 0x2021, uint16_t time = 0);
    bool Exists(const std::string& path) const;  // file or directory
    bool IsDir(const std::string& path) const;
    std::optional<std::string> FileBytes(const std::string& path) const;
    uint8_t Attr(const std::string& path) const;     // of a file or directory
    uint16_t FileDate(const std::string& path) const;
    uint16_t FileTime(const std::string& path) const;
    std::vector<std::string> ListDir(const std::string& path) const;  // names, sorted
    // Current drive and directory, "C:\" or "C:\DIR\SUB".
    void SetCurrentDir(const std::string& path);
    std::string CurrentDir() const;
    // The clock that dates files when they are written (DOS packed words).
    void SetClock(uint16_t date, uint16_t time);
    int OpenHandleCount() const;
    static constexpr int kMaxHandles = 20;  // DOS's default FILES= per process

    // ---- Program start-up ----
    void SetProgramPath(const std::optional<std::string>& path);
    void SetCommandTail(const std::string& tail);
    void SetEnv(const std::string& name, const std::optional<std::string>& value);

    // ---- Display ----
    void SetMonochrome(bool mono);  // equipment word and video mode 7
    uint8_t CharAt(int row, int col) const;
    uint8_t AttrAt(int row, int col) const;
    std::string RowText(int row) const;  // the 80 characters of a row
    void FillScreen(uint8_t ch, uint8_t attr);
    uint16_t CursorShape() const;
    int CursorRow() const;
    int CursorCol() const;
    void SetCursor(int row, int col);
    int BellCount() const;
    uint8_t Border() const;

    // ---- Keyboard ----
    // Keys wait in a script and are typed into the 16-slot BIOS ring as it
    // has room, as a keyboard would. A read with nothing left ends the run
    // with RunResult::outOfKeys set.
    void TypeText(const std::string& chars);
    void TypeKey(Key key);
    void TypeExtended(uint8_t scan);
    size_t ScriptedKeysLeft() const;
    // Keys in the BIOS ring now, head first (what DOS would read next).
    std::vector<Key> RingKeys() const;
    // Called before each key read, with the number of keys read so far; lets
    // a test inspect the screen at the moment a key is awaited.
    std::function<void(SimPc&, int)> onKeyWait;

    // ---- Programs ----
    std::vector<ExecCall> execs;
    // Acts as the child when set; its result is DosExec's result.
    std::function<int16_t(SimPc&, const ExecCall&)> onExec;

    // ---- Faults ----
    // The nth call (from 1) of op fails with the DOS error; once, or from then on.
    void FailOnce(Op op, int nth, int16_t error);
    void FailFrom(Op op, int nth, int16_t error);
    // The nth Read or Write call (once) moves at most maxBytes.
    void ShortOnce(Op op, int nth, uint16_t maxBytes);
    int Calls(Op op) const;

    // ---- Running core code ----
    struct RunResult {
        bool exited = false;     // DosExit was called
        int code = -1;           // its code
        bool outOfKeys = false;  // a key was awaited with none left
    };
    // Runs body (core code) until it returns, calls DosExit or runs out of
    // keys. Core code holds no objects with destructors, so leaving it
    // through longjmp is safe.
    RunResult Run(const std::function<void()>& body);

    // ---- The Pc interface ----
    uint8_t DosReadKey() override;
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
    [[noreturn]] void DosExit(uint8_t code) override;
    const uint8_t* CommandTail(uint8_t& length) override;
    const char* ProgramPath() override;
    const char* GetEnv(const char* name) override;
    uint16_t BiosEquipment() override;
    uint8_t BiosVideoMode() override;
    void BiosSetCursorShape(uint16_t shape) override;
    void BiosSetCursorPos(uint8_t row, uint8_t col) override;
    void BiosGetCursorPos(uint8_t& row, uint8_t& col) override;
    void BiosTeletype(uint8_t ch) override;
    void BiosSetBorder(uint8_t colour) override;
    bool BiosKeyWaiting() override;
    uint8_t* BiosDataArea() override;
    uint8_t* VideoMemory(uint16_t segment) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace wm::sim
