// Safe defaults: a machine with no drives, no keys, no files and a blank screen.
#include "pc/pc.h"

namespace wm {

namespace {
Pc* gPc = nullptr;
uint8_t gFarBlock[kFarBlockSize];
}  // namespace

void SetPc(Pc& pc) { gPc = &pc; }

uint8_t* PlainFarByte(uint8_t* bda, uint8_t* page, uint16_t segment, uint16_t offset) {
    if (segment == kBdaSegment) return offset < kBdaSize ? bda + offset : nullptr;
    if (segment == kColourSegment || segment == kMonoSegment) return offset < kVideoBytes ? page + offset : nullptr;
    return nullptr;
}
Pc& ThePc() { return *gPc; }

uint8_t Pc::DosReadKey() { return 27; }
uint8_t Pc::DosSelectDrive(uint8_t) { return 0; }
uint8_t Pc::DosCurrentDrive() { return 2; }
bool Pc::DosFreeSpace(uint8_t, DiskFree& out) {
    out = DiskFree{0xFFFF, 0, 0, 0};
    return false;
}
int16_t Pc::DosMakeDir(const char*) { return -kErrAccessDenied; }
int16_t Pc::DosChangeDir(const char*) { return -kErrPathNotFound; }
int16_t Pc::DosCreate(const char*, uint8_t) { return -kErrAccessDenied; }
int16_t Pc::DosOpen(const char*, uint8_t) { return -kErrFileNotFound; }
int16_t Pc::DosClose(int16_t) { return -kErrInvalidHandle; }
int32_t Pc::DosRead(int16_t, uint16_t, void*) { return -kErrInvalidHandle; }
int32_t Pc::DosWrite(int16_t, uint16_t, const void*) { return -kErrInvalidHandle; }
int16_t Pc::DosDelete(const char*) { return -kErrFileNotFound; }
int32_t Pc::DosSeek(int16_t, int32_t, uint8_t) { return -kErrInvalidHandle; }
int16_t Pc::DosGetAttr(const char*) { return -kErrFileNotFound; }
int16_t Pc::DosSetAttr(const char*, uint8_t) { return -kErrFileNotFound; }
int16_t Pc::DosCurrentDir(uint8_t, char (&out)[256]) {
    out[0] = 0;
    return -kErrInvalidDrive;
}
int16_t Pc::DosExec(const char*, const char*) { return -kErrFileNotFound; }
int16_t Pc::DosFindFirst(const char*, uint8_t, FindData&) { return -kErrNoMoreFiles; }
int16_t Pc::DosFindNext(FindData&) { return -kErrNoMoreFiles; }
int16_t Pc::DosRename(const char*, const char*) { return -kErrFileNotFound; }
int16_t Pc::DosSetFileTime(int16_t, uint16_t, uint16_t) { return -kErrInvalidHandle; }
int16_t Pc::DosCommit(int16_t) { return -kErrInvalidFunction; }
int16_t Pc::DosDriveRemovable(uint8_t) { return 1; }
void Pc::DosExit(uint8_t) {
    for (;;) {
    }
}

const uint8_t* Pc::CommandTail(uint8_t& length) {
    length = 0;
    return nullptr;
}
const char* Pc::ProgramPath() { return nullptr; }
const char* Pc::GetEnv(const char*) { return nullptr; }
bool Pc::KeysAboveAsciiAreLetters() { return false; }

uint16_t Pc::BiosEquipment() { return kEquipColour80; }
uint8_t Pc::BiosVideoMode() { return kModeColour80; }
void Pc::BiosSetVideoMode(uint8_t) {}
void Pc::BiosSetCursorShape(uint16_t) {}
void Pc::BiosSetCursorPos(uint8_t, uint8_t) {}
void Pc::BiosGetCursorPos(uint8_t& row, uint8_t& col) { row = col = 0; }
void Pc::BiosTeletype(uint8_t) {}
void Pc::BiosSetBorder(uint8_t) {}
bool Pc::CdRomDrive(uint8_t) { return false; }
bool Pc::BiosKeyWaiting() { return false; }
uint8_t Pc::PeekByte(uint16_t, uint16_t) { return 0; }
void Pc::PokeByte(uint16_t, uint16_t, uint8_t) {}
uint16_t Pc::PeekWord(uint16_t segment, uint16_t offset) {
    return uint16_t(PeekByte(segment, offset) | (PeekByte(segment, uint16_t(offset + 1)) << 8));
}
void Pc::PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    PokeByte(segment, offset, uint8_t(value));
    PokeByte(segment, uint16_t(offset + 1), uint8_t(value >> 8));
}

// Plain memory, for the machines that have no segments to run out of; one
// block a process, as there is one program, and it never goes back.
int16_t Pc::DosAllocFarBlock(uint16_t& largest) {
    largest = kFarBlockParagraphs;
    return 0;
}
int16_t Pc::DosFreeFarBlock() { return 0; }
int32_t Pc::DosReadFar(int16_t handle, uint16_t offset, uint16_t count) {
    if (uint32_t(offset) + count > kFarBlockSize) return -kErrInvalidFunction;
    return DosRead(handle, count, gFarBlock + offset);
}
uint8_t Pc::FarByte(uint16_t offset) { return offset < kFarBlockSize ? gFarBlock[offset] : 0; }
void Pc::SetFarByte(uint16_t offset, uint8_t value) {
    if (offset < kFarBlockSize) gFarBlock[offset] = value;
}

}  // namespace wm
