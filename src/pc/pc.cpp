// Safe defaults: a machine with no drives, no keys, no files and a blank screen.
#include "pc/pc.h"

namespace wm {

namespace {
Pc* gPc = nullptr;
uint8_t gDefaultBda[kBdaSize];
uint8_t gDefaultVideo[kVideoBytes];
}  // namespace

void SetPc(Pc& pc) { gPc = &pc; }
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

uint16_t Pc::BiosEquipment() { return kEquipColour80; }
uint8_t Pc::BiosVideoMode() { return kModeColour80; }
void Pc::BiosSetCursorShape(uint16_t) {}
void Pc::BiosSetCursorPos(uint8_t, uint8_t) {}
void Pc::BiosGetCursorPos(uint8_t& row, uint8_t& col) { row = col = 0; }
void Pc::BiosTeletype(uint8_t) {}
void Pc::BiosSetBorder(uint8_t) {}
bool Pc::BiosKeyWaiting() { return false; }
uint8_t* Pc::BiosDataArea() { return gDefaultBda; }
uint8_t* Pc::VideoMemory(uint16_t) { return gDefaultVideo; }

}  // namespace wm
