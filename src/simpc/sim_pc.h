// The simulated PC the tests run the core on: in-memory drives, directories,
// files, attributes, timestamps and free space; scripted keys through the BIOS
// keyboard ring; video memory readable cell by cell; exec recorded; the exit
// captured; and fault injection. Test code only: it uses the full C++ library.
//
// DOS's rules are the DOS layer's (doslayer/disk_pc.h): paths, 8.3 names,
// attributes, handles, the file pointer, searches. What this machine adds:
// - Drives A: to Z:, any of them absent (only C: at start). Names are kept
//   as DOS makes them: cut to 8 and 3 characters, upper case.
// - Writes past the end extend the file (a gap is zero bytes). When the
//   drive has less free space than the write needs, what fits is written
//   and the short count reported, without an error (disk full). Space is
//   kept in bytes, not rounded to clusters, unless AllocateWholeClusters
//   makes a drive hold whole clusters as FAT does; deleting and truncating
//   give it back.
// - Dates: a new file or directory gets the clock's date and time; a file
//   written through a handle gets the clock at close, unless 57h set a date
//   and time on that handle, which is recorded at close instead. Create sets
//   exactly the attribute it is given (read-only, hidden, system, archive);
//   writing does not add the archive bit.
// - Attributes: all four that 43h can set are kept (a directory keeps its
//   directory bit).
// - 68h: the file's bytes count as on the disk from then on, until it is
//   written again (what Crash keeps); Renames() tells for each rename
//   whether its file was.
// - 4408h and 150Bh answer from SetDriveKind (a fixed local drive
//   unless set); 4408h gives 1 for a remote drive, 15 for an absent one.
// - Memory: the far block is taken from SetFreeParagraphs' free memory and
//   given back to it; read into while not held, it gives 8.
// - A read-only drive (SetReadOnlyDrive) refuses create, open for writing,
//   delete, make directory, rename and set attributes with 5, as drives
//   reached through a redirector (CD-ROM, network) answer.
// - Free space (36h): clusters of sectors x bytes per sector (8 x 512 by
//   default, SetGeometry), free clusters = free bytes / cluster size, total
//   clusters = (free + used bytes) / cluster size, both clamped to 65535.
//   SetDiskFree forces the reported values; writes are still limited by the
//   free bytes.
// - Keys: see the keyboard section below. Display: the one 4000-byte page,
//   whatever segment is asked for; the equipment word, video mode, cursor
//   position and cursor shape live in the BIOS data area at their BIOS
//   offsets (10h, 49h, 50h, 60h), the keyboard ring at 1Ah to 3Dh.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "doslayer/disk_pc.h"
#include "pc/keyboard.h"

namespace wm::sim {

// The operations that faults can be injected into.
using Op = wm::DosCall;

struct ExecCall {
    std::string program;     // as the core passed it
    std::string tail;        // as the core passed it
    std::string currentDir;  // "C:\DIR" at the moment of the call
    uint16_t freeParagraphs = 0;  // the largest block the child could have
};

// A rename DOS carried out, with the names as the core passed them, and
// whether the file's bytes were on the disk (committed) at that moment.
struct RenameCall {
    std::string from;
    std::string to;
    bool committed = false;
};

// What 4408h and MSCDEX's 150Bh say of a drive.
struct DriveKind {
    bool removable = false;
    bool remote = false;  // reached through a redirector: 4408h cannot tell (1)
    bool cdRom = false;   // MSCDEX serves it
};

// Free conventional memory unless a test sets it: about 512 KB.
constexpr uint16_t kPlentyOfMemory = 0x8000;

// One keystroke: a character (scan 0 unless given), or an extended key
// (character 0 and its scan code), as the BIOS ring holds them.
using Key = wm::RingKey;

class SimPc : public wm::DiskPc {
public:
    // Drive C: with an empty root as the current directory, 100 MB free, a
    // colour display, no program path, no keys.
    SimPc();
    ~SimPc();

    // ---- Drives, directories and files (paths "C:\DIR\NAME", any case) ----
    // The test's own view of the drives; a path these cannot use, or an
    // entry that is not there where one is needed, throws
    // std::invalid_argument.
    void AddDrive(char letter, uint64_t freeBytes = 100'000'000);
    void RemoveDrive(char letter);
    // Free space: writes use it up and stop short when it is gone (disk
    // full); deleting and truncating give it back. Putting files here for a
    // test does not use it: it is the space free with those files present.
    void SetFreeBytes(char letter, uint64_t bytes);
    uint64_t FreeBytes(char letter) const;
    void SetReadOnlyDrive(char letter, bool readOnly);  // refuses every change
    void SetDriveKind(char letter, const DriveKind& kind);
    // Cluster geometry for 36h (8 sectors of 512 bytes unless set).
    void SetGeometry(char letter, uint16_t sectorsPerCluster, uint16_t bytesPerSector);
    // Files on the drive hold whole clusters of its geometry, as on FAT: a
    // file of 1 byte uses up a cluster, and a write stops where the free
    // clusters end.
    void AllocateWholeClusters(char letter, bool whole = true);
    // Values 36h reports exactly, whatever the free bytes; nullopt goes back
    // to computing them.
    void SetDiskFree(char letter, const std::optional<wm::DiskFree>& reported);
    void MakeDirs(const std::string& path);             // every missing level
    // A file with these bytes, its directories made as needed; an existing
    // file keeps its entry (open handles see the new bytes).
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
    // The clock that dates files when they are written (DOS packed words);
    // 1 January 1996, 12:00:00 at start.
    void SetClock(uint16_t date, uint16_t time);
    // Every rename done so far, in order.
    const std::vector<RenameCall>& Renames() const;
    // The machine stops dead and starts again, as after a power cut: open
    // files and searches are forgotten, the keyboard ring and the typed
    // script are emptied, and every file written since its last commit (68h)
    // is left empty, as a disk cache that never reached the disk leaves a
    // file (its name and entry stay). Files put by the test count as on the
    // disk. Directory changes (creates, renames, deletes) all survive.
    void Crash();
    static constexpr int kMaxHandles = wm::kHandleCount;
    // 56h as the layer carries it out, recorded in Renames().
    int16_t DosRename(const char* from, const char* to) override;

    // ---- Program start-up ----
    void SetProgramPath(const std::optional<std::string>& path);
    void SetCommandTail(const std::string& tail);
    void SetEnv(const std::string& name, const std::optional<std::string>& value);

    // ---- Memory ----
    // The largest block DOS could give now, in paragraphs, the far block
    // not counted while the program holds it. The far block is taken from
    // it (48h) and given back (49h), its bytes then overwritten, as DOS
    // would give them to the next program.
    void SetFreeParagraphs(uint16_t paragraphs);
    uint16_t FreeParagraphs() const;
    bool FarBlockHeld() const;

    // ---- Display ----
    void SetMonochrome(bool mono);  // equipment word and video mode 7
    // The video mode as the BIOS left it before the program (the page and
    // equipment word unchanged).
    void SetVideoMode(uint8_t mode);
    uint8_t CharAt(int row, int col) const;
    uint8_t AttrAt(int row, int col) const;
    std::string RowText(int row) const;  // the 80 characters of a row
    void FillScreen(uint8_t ch, uint8_t attr);
    uint16_t CursorShape() const;
    int CursorRow() const;
    int CursorCol() const;
    void SetCursor(int row, int col);
    int BellCount() const;  // teletype bells (7) so far
    uint8_t Border() const;

    // ---- Keyboard ----
    // Keys wait in a script of batches; each TypeText, TypeKey or
    // TypeExtended call adds one batch (TypeText's keys have scan code 0,
    // like stuffed keys). A batch is typed into the BIOS ring only when the
    // program waits for a key:
    // (a) DosReadKey finds the ring empty, or
    // (b) BiosKeyWaiting finds it empty twice in a row with no other PC
    //     service between (a program polling for a key; writes to video
    //     memory and the BIOS data area are no service). A first poll of an
    //     empty ring types nothing, so a "read every key already waiting"
    //     loop sees only the keys already in the ring.
    // The ring holds 15 keys; the rest of a batch is typed as reads make room.
    // A key read with ring and script empty ends the run with
    // RunResult::outOfKeys, and so does a polling loop that goes on with
    // nothing left to type.
    void TypeText(const std::string& chars);
    void TypeKey(Key key);
    void TypeExtended(uint8_t scan);
    // Puts keys into the ring at once, as if typed earlier; more than the
    // ring holds is a test error (std::length_error).
    void PreloadRing(const std::string& chars);
    void PreloadRing(const std::vector<Key>& keys);
    size_t ScriptedKeysLeft() const;
    // Keys in the BIOS ring now, head first (what DOS would read next).
    std::vector<Key> RingKeys() const;
    // Called whenever the program waits for a key as in (a) or (b), before a
    // batch is typed, with the number of keystrokes DosReadKey has taken
    // from the ring so far (an extended key counts once); lets a test look
    // at the screen at that moment or type keys.
    std::function<void(SimPc&, int)> onKeyWait;
    // A typed character from 80h up is a letter, as from the host's
    // terminal, rather than DOS's extended key of that number.
    bool keysAboveAsciiAreLetters = false;

    // ---- Programs ----
    std::vector<ExecCall> execs;
    // Acts as the child when set; its result is DosExec's result.
    std::function<int16_t(SimPc&, const ExecCall&)> onExec;

    // ---- Operations and faults ----
    // Called at the start of every DOS operation named in Op, after it is
    // counted and before a fault is applied.
    std::function<void(SimPc&, Op)> onOp;
    // The nth call (from 1, counted since construction) of op fails with the
    // DOS error and does nothing else; once, or from then on. A failing call
    // reports -error; 36h reports false, 0Eh leaves the drive as it is. A
    // failed exec is counted but not recorded in `execs`. 07h cannot fail
    // (std::invalid_argument).
    void FailOnce(Op op, int nth, int16_t error);
    void FailFrom(Op op, int nth, int16_t error);
    // The nth Read or Write call (once) moves at most maxBytes and reports
    // that count.
    void ShortOnce(Op op, int nth, uint16_t maxBytes);
    int Calls(Op op) const;

    // ---- Running core code ----
    struct RunResult {
        bool exited = false;     // DosExit was called
        int code = -1;           // its code
        bool outOfKeys = false;  // a key was awaited with none left
    };
    // Makes this machine ThePc() and runs body (core code) until it returns,
    // calls DosExit or runs out of keys. Core code holds no objects with
    // destructors, so leaving it through longjmp is safe; body itself must
    // hold none alive while it calls the core. DosExit outside Run prints a
    // message and aborts. (The constructor makes the new machine ThePc() too.)
    RunResult Run(const std::function<void()>& body);

    // ---- The Pc interface ----
    uint8_t DosReadKey() override;
    bool KeysAboveAsciiAreLetters() override { return keysAboveAsciiAreLetters; }
    int16_t DosExec(const char* program, const char* tail) override;
    [[noreturn]] void DosExit(uint8_t code) override;
    const uint8_t* CommandTail(uint8_t& length) override;
    const char* ProgramPath() override;
    const char* GetEnv(const char* name) override;
    uint16_t BiosEquipment() override;
    uint8_t BiosVideoMode() override;
    // Clears the page to blanks in 07h, cursor at 0,0 in the mode's shape.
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
    int16_t DosAllocFarBlock(uint16_t& largest) override;
    int16_t DosFreeFarBlock() override;
    int32_t DosReadFar(int16_t handle, uint16_t offset, uint16_t count) override;
    // The machine's own memory, for tests: the BIOS data area and the page.
    uint8_t* BiosDataArea();
    uint8_t* VideoMemory(uint16_t segment = wm::kColourSegment);

    struct Impl;  // the machine's state (sim_state.h)

private:
    explicit SimPc(Impl* impl);
    // ---- The drive back-end under the DOS layer (sim_files.cpp) ----
    int16_t DiskCallBegins(wm::DosCall call) override;
    void DiskTouched() override;
    bool DiskPresent(int drive) override;
    void DiskRoot(wm::DiskPlace& place) override;
    int16_t DiskFind(wm::DiskPlace& place, const char* name, bool exact) override;
    void DiskStat(wm::DiskPlace& place) override;
    bool DiskDosText(const char* below, char* out, size_t size) override;
    bool DiskList(const wm::DiskPlace& dir, wm::DiskSeen seen, void* search) override;
    int16_t DiskMakeDir(const wm::DiskPlace& place) override;
    int16_t DiskRemove(const wm::DiskPlace& place) override;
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

    void ForgetKeys();  // the ring and the script emptied (Crash)
    // Leaves Run through longjmp; no object with a destructor is alive in
    // the frames of this machine's own code when it is called.
    [[noreturn]] void EndRun(const RunResult& result);
    std::unique_ptr<Impl> impl_;
};

}  // namespace wm::sim
