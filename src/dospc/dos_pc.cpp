// The DOS PC over INT 21h, INT 10h, INT 11h, INT 16h and direct far memory.
#include "dospc/dos_pc.h"

#include "dospc/dos_regs.h"

namespace wm::dos {

namespace {

// ---- Far memory: the one place that leaves the data segment ---------------------
// FS is the scratch segment register: -m16 code never uses it.
inline uint8_t FarPeek8(uint16_t segment, uint16_t offset) {
    uint8_t v;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0" : "=q"(v) : "r"(segment), "r"(uint32_t(offset)) : "memory");
    return v;
}
inline void FarPoke8(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile("movw %w0, %%fs\n\tmovb %b1, %%fs:(%k2)" : : "r"(segment), "q"(value), "r"(uint32_t(offset)) : "memory");
}
inline uint16_t FarPeek16(uint16_t segment, uint16_t offset) {
    uint16_t v;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %w0" : "=r"(v) : "r"(segment), "r"(uint32_t(offset)) : "memory");
    return v;
}
inline void FarPoke16(uint16_t segment, uint16_t offset, uint16_t value) {
    asm volatile("movw %w0, %%fs\n\tmovw %w1, %%fs:(%k2)" : : "r"(segment), "r"(value), "r"(uint32_t(offset)) : "memory");
}

uint16_t DataSegment() {
    uint16_t ds;
    asm volatile("movw %%ds, %w0" : "=r"(ds));
    return ds;
}

// A near pointer is its offset in the data segment.
uint16_t Near(const void* p) { return uint16_t(reinterpret_cast<uintptr_t>(p)); }

// A register image with DS = ES = the data segment, so near pointers reach DOS.
Regs Call(uint16_t ax) {
    Regs r;
    r.ax = ax;
    r.ds = r.es = DataSegment();
    return r;
}

// 0 or the DOS error code negated, from the carry flag and AX.
int16_t Outcome(const Regs& r) { return r.Carry() ? int16_t(-int16_t(r.ax)) : int16_t(0); }

constexpr uint16_t kPspCommandTail = 0x80;
constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kPspFcb1 = 0x5C;
constexpr uint16_t kPspFcb2 = 0x6C;

// Copies the ASCIIZ text at segment:offset into out (cut to fit); returns
// the offset after its zero byte.
uint16_t CopyFar(uint16_t segment, uint16_t offset, char* out, uint16_t room) {
    uint16_t n = 0;
    for (;; ++offset) {
        const char c = char(FarPeek8(segment, offset));
        if (c == 0) break;
        if (n + 1 < room) out[n++] = c;
    }
    out[n] = 0;
    return uint16_t(offset + 1);
}

// The parameter block of 4B00h: far pointers as offset, segment.
struct [[gnu::packed]] ExecBlock {
    uint16_t environment;  // 0: a copy of ours
    uint16_t tailOffset, tailSegment;
    uint16_t fcb1Offset, fcb1Segment;
    uint16_t fcb2Offset, fcb2Segment;
};
static_assert(sizeof(ExecBlock) == 14);

// The disk transfer area of 4Eh/4Fh, as DOS fills it: 43 bytes, the first
// 21 DOS's own, carried on to the next search through FindData::reserved.
enum : uint8_t { kDtaAttr = 21, kDtaTime = 22, kDtaDate = 24, kDtaSize = 26, kDtaName = 30 };

void FoundFromDta(const uint8_t (&dta)[43], FindData& found) {
    CopyBytes(found.reserved, dta, sizeof found.reserved);
    found.attr = dta[kDtaAttr];
    found.time = GetLe16(dta + kDtaTime);
    found.date = GetLe16(dta + kDtaDate);
    found.size = GetLe32(dta + kDtaSize);
    CopyBytes(found.name, dta + kDtaName, sizeof found.name);
    found.name[sizeof found.name - 1] = 0;
}

}  // namespace

void DosPc::Start() {
    const uint16_t psp = DosPspSegment;
    tailLength_ = FarPeek8(psp, kPspCommandTail);
    if (tailLength_ > 127) tailLength_ = 127;
    for (uint8_t i = 0; i < tailLength_; ++i) tail_[i] = FarPeek8(psp, uint16_t(kPspCommandTail + 1 + i));

    // The environment's variables, an empty one, a word count, then our own
    // path (DOS 3.0 and later).
    const uint16_t env = FarPeek16(psp, kPspEnvironment);
    programPath_[0] = 0;
    if (env != 0) {
        uint16_t at = 0;
        while (FarPeek8(env, at) != 0) {
            while (FarPeek8(env, at) != 0) ++at;
            ++at;
        }
        at = uint16_t(at + 1);
        if (FarPeek16(env, at) >= 1) CopyFar(env, uint16_t(at + 2), programPath_, sizeof programPath_);
    }

    // Ctrl+C, Ctrl+Break and a disk error must not end the run half-way,
    // nor DOS write "^C" over the screen: with BREAK OFF only character I/O
    // looks for a break, the program's own INT 23h goes on, its INT 24h
    // fails the call. DOS puts both vectors back from the PSP at 4Ch.
    breakState_ = uint8_t(DxOf(DosCall21(0x3300)));
    SetBreak(0);

    const uint64_t input = DosCall21(0x4400, 0);  // device information of standard input
    constexpr uint16_t kIsDevice = 0x80, kIsConsoleInput = 0x01;
    scripted_ = CarryOf(input) || (DxOf(input) & kIsDevice) == 0 || (DxOf(input) & kIsConsoleInput) == 0;
}

// ---- Keys -------------------------------------------------------------------------

uint8_t DosPc::ScriptByte() {
    uint8_t b = 0;
    if (DosRead(0, 1, &b) != 1) {
        static constexpr char kLineEnd[] = "\r\n";
        DosWrite(2, inputEndedLength_, inputEnded_);
        DosWrite(2, sizeof kLineEnd - 1, kLineEnd);
        DosExit(kExitFatal);
    }
    return b;
}

uint8_t DosPc::DosReadKey() {
    if (!scripted_) return uint8_t(DosCall21(0x0700));
    if (scriptKey_ >= 0) {
        const uint8_t key = uint8_t(scriptKey_);
        scriptKey_ = -1;
        return key;
    }
    return ScriptByte();
}

// A script's key waits only when a program tests twice in a row with no
// other service asked for in between: the screens drop keys typed ahead with
// one test each, and the title screen, which polls, must still get its key.
bool DosPc::BiosKeyWaiting() {
    if (!scripted_) {
        Regs r = Call(0x0100);
        BiosInt16(&r);
        return !r.Zero();
    }
    if (scriptKey_ >= 0) return true;
    const bool again = emptyTestMark_ == DosServices;
    emptyTestMark_ = DosServices;
    if (!again) return false;
    scriptKey_ = ScriptByte();
    return true;
}

// ---- DOS services ------------------------------------------------------------------

uint8_t DosPc::DosSelectDrive(uint8_t drive) { return uint8_t(DosCall21(0x0E00, 0, 0, drive)); }

uint8_t DosPc::DosCurrentDrive() { return uint8_t(DosCall21(0x1900)); }

bool DosPc::DosFreeSpace(uint8_t drive, DiskFree& out) {
    Regs r = Call(0x3600);
    r.dx = drive;
    DosInt21(&r);
    out = DiskFree{r.ax, r.bx, r.cx, r.dx};
    return r.ax != 0xFFFF;
}

int16_t DosPc::DosMakeDir(const char* path) { return StatusOf(DosCall21(0x3900, 0, 0, Near(path))); }

int16_t DosPc::DosChangeDir(const char* path) { return StatusOf(DosCall21(0x3B00, 0, 0, Near(path))); }

int16_t DosPc::DosCreate(const char* path, uint8_t attr) {
    return int16_t(ValueOf(DosCall21(0x3C00, 0, attr, Near(path))));
}

int16_t DosPc::DosOpen(const char* path, uint8_t mode) {
    return int16_t(ValueOf(DosCall21(uint16_t(0x3D00 | mode), 0, 0, Near(path))));
}

int16_t DosPc::DosClose(int16_t handle) { return StatusOf(DosCall21(0x3E00, uint16_t(handle))); }

int32_t DosPc::DosRead(int16_t handle, uint16_t count, void* buf) {
    return ValueOf(DosCall21(0x3F00, uint16_t(handle), count, Near(buf)));
}

int32_t DosPc::DosWrite(int16_t handle, uint16_t count, const void* buf) {
    return ValueOf(DosCall21(0x4000, uint16_t(handle), count, Near(buf)));
}

int16_t DosPc::DosDelete(const char* path) { return StatusOf(DosCall21(0x4100, 0, 0, Near(path))); }

int32_t DosPc::DosSeek(int16_t handle, int32_t offset, uint8_t method) {
    const uint64_t reply = DosCall21(uint16_t(0x4200 | method), uint16_t(handle), uint16_t(uint32_t(offset) >> 16), uint16_t(offset));
    return CarryOf(reply) ? int32_t(StatusOf(reply)) : int32_t(uint32_t(reply));
}

int16_t DosPc::DosGetAttr(const char* path) {
    Regs r = Call(0x4300);
    r.dx = Near(path);
    DosInt21(&r);
    return r.Carry() ? Outcome(r) : int16_t(r.cx);
}

int16_t DosPc::DosSetAttr(const char* path, uint8_t attr) { return StatusOf(DosCall21(0x4301, 0, attr, Near(path))); }

int16_t DosPc::DosCurrentDir(uint8_t drive, char (&out)[256]) {
    out[0] = 0;
    Regs r = Call(0x4700);
    r.dx = drive;
    r.si = Near(out);
    DosInt21(&r);
    return Outcome(r);
}

int16_t DosPc::DosExec(const char* program, const char* tail) {
    uint8_t line[128];
    uint8_t n = 0;
    while (tail[n] != 0 && n < 126) {
        line[1 + n] = uint8_t(tail[n]);
        ++n;
    }
    line[0] = n;
    line[1 + n] = 13;
    const uint16_t psp = DosPspSegment;
    ExecBlock block{0, Near(line), DataSegment(), kPspFcb1, psp, kPspFcb2, psp};
    const uint32_t result = DosExecCall(program, &block);
    return (result & 0x10000) != 0 ? int16_t(-int16_t(result & 0xFFFF)) : int16_t(0);
}

void DosPc::UseOwnDta() { DosCall21(0x1A00, 0, 0, Near(dta_)); }

int16_t DosPc::DosFindFirst(const char* pattern, uint8_t attr, FindData& found) {
    UseOwnDta();
    if (int16_t e = StatusOf(DosCall21(0x4E00, 0, attr, Near(pattern)))) return e;
    FoundFromDta(dta_, found);
    return 0;
}

int16_t DosPc::DosFindNext(FindData& found) {
    // The search goes on from the state DOS left in the reserved bytes.
    CopyBytes(dta_, found.reserved, sizeof found.reserved);
    UseOwnDta();
    if (int16_t e = StatusOf(DosCall21(0x4F00))) return e;
    FoundFromDta(dta_, found);
    return 0;
}

int16_t DosPc::DosRename(const char* from, const char* to) {
    Regs r = Call(0x5600);
    r.dx = Near(from);
    r.di = Near(to);
    DosInt21(&r);
    return Outcome(r);
}

int16_t DosPc::DosSetFileTime(int16_t handle, uint16_t time, uint16_t date) {
    return StatusOf(DosCall21(0x5701, uint16_t(handle), time, date));
}

// DOS before 3.3 knows no 68h and returns without the carry flag: 0.
int16_t DosPc::DosCommit(int16_t handle) { return StatusOf(DosCall21(0x6800, uint16_t(handle))); }

void DosPc::SetBreak(uint8_t state) { DosCall21(0x3301, 0, 0, state); }


int16_t DosPc::DosDriveRemovable(uint8_t drive) { return int16_t(ValueOf(DosCall21(0x4408, drive))); }


// Every end of the program comes here: the caller's INT 1Bh and BREAK state
// back, then 4Ch, which also restores INT 22h to 24h.
void DosPc::DosExit(uint8_t code) {
    DosRestoreBreakVector();
    SetBreak(breakState_);
    DosCall21(uint16_t(0x4C00 | code));
    for (;;) {
    }
}

// ---- Start-up data ---------------------------------------------------------------

// The start-up data was copied by Start; a look at it counts as a service
// all the same, as the PSP and environment are DOS's.
const uint8_t* DosPc::CommandTail(uint8_t& length) {
    ++DosServices;
    length = tailLength_;
    return tail_;
}

const char* DosPc::ProgramPath() {
    ++DosServices;
    return programPath_[0] != 0 ? programPath_ : nullptr;
}

const char* DosPc::GetEnv(const char* name) {
    ++DosServices;
    const uint16_t env = FarPeek16(DosPspSegment, kPspEnvironment);
    if (env == 0) return nullptr;
    for (uint16_t at = 0; FarPeek8(env, at) != 0;) {
        uint16_t i = 0;
        while (name[i] != 0 && FarPeek8(env, uint16_t(at + i)) == uint8_t(name[i])) ++i;
        if (name[i] == 0 && FarPeek8(env, uint16_t(at + i)) == '=') {
            CopyFar(env, uint16_t(at + i + 1), envValue_, sizeof envValue_);
            return envValue_;
        }
        while (FarPeek8(env, at) != 0) ++at;
        ++at;
    }
    return nullptr;
}

// ---- BIOS ------------------------------------------------------------------------

uint16_t DosPc::BiosEquipment() {
    Regs r = Call(0);
    BiosInt11(&r);
    return r.ax;
}

uint8_t DosPc::BiosVideoMode() { return uint8_t(BiosCall10(0x0F00)); }

void DosPc::BiosSetVideoMode(uint8_t mode) { BiosCall10(mode); }

bool DosPc::CdRomDrive(uint8_t drive) {
    const uint64_t reply = MultiplexCall2F(0x150B, 0, drive);
    return BxOf(reply) == 0xADAD && AxOf(reply) != 0;
}

void DosPc::BiosSetCursorShape(uint16_t shape) { BiosCall10(0x0100, 0, shape); }

void DosPc::BiosSetCursorPos(uint8_t row, uint8_t col) { BiosCall10(0x0200, 0, 0, uint16_t((row << 8) | col)); }

void DosPc::BiosGetCursorPos(uint8_t& row, uint8_t& col) {
    const uint16_t dx = DxOf(BiosCall10(0x0300));
    row = uint8_t(dx >> 8);
    col = uint8_t(dx);
}

void DosPc::BiosTeletype(uint8_t ch) { BiosCall10(uint16_t(0x0E00 | ch)); }

void DosPc::BiosSetBorder(uint8_t colour) { BiosCall10(0x0B00, colour); }

// ---- Far memory and the far block ------------------------------------------------

uint8_t DosPc::PeekByte(uint16_t segment, uint16_t offset) { return FarPeek8(segment, offset); }
void DosPc::PokeByte(uint16_t segment, uint16_t offset, uint8_t value) { FarPoke8(segment, offset, value); }
uint16_t DosPc::PeekWord(uint16_t segment, uint16_t offset) { return FarPeek16(segment, offset); }
void DosPc::PokeWord(uint16_t segment, uint16_t offset, uint16_t value) { FarPoke16(segment, offset, value); }

int16_t DosPc::DosAllocFarBlock(uint16_t& largest) {
    if (farSegment_ != 0) return 0;
    const uint64_t reply = DosCall21(0x4800, kFarBlockParagraphs);
    largest = BxOf(reply);
    if (CarryOf(reply)) return StatusOf(reply);
    farSegment_ = AxOf(reply);
    return 0;
}

int16_t DosPc::DosFreeFarBlock() {
    if (farSegment_ == 0) return 0;
    Regs r = Call(0x4900);
    r.es = farSegment_;
    DosInt21(&r);
    if (r.Carry()) return Outcome(r);
    farSegment_ = 0;
    return 0;
}

int32_t DosPc::DosReadFar(int16_t handle, uint16_t offset, uint16_t count) {
    if (farSegment_ == 0) return -kErrInsufficientMemory;
    if (uint32_t(offset) + count > kFarBlockSize) return -kErrInvalidFunction;
    Regs r = Call(0x3F00);
    r.bx = uint16_t(handle);
    r.cx = count;
    r.dx = offset;
    r.ds = farSegment_;
    DosInt21(&r);
    return r.Carry() ? int32_t(Outcome(r)) : int32_t(r.ax);
}

uint8_t DosPc::FarByte(uint16_t offset) {
    return farSegment_ != 0 && offset < kFarBlockSize ? FarPeek8(farSegment_, offset) : 0;
}
void DosPc::SetFarByte(uint16_t offset, uint8_t value) {
    if (farSegment_ != 0 && offset < kFarBlockSize) FarPoke8(farSegment_, offset, value);
}

}  // namespace wm::dos
