// STUB: replaced by the host's DOS side.
#include "hostpc/host_pc.h"
namespace wm::host {
uint8_t HostPc::DosSelectDrive(uint8_t d) { return Pc::DosSelectDrive(d); }
uint8_t HostPc::DosCurrentDrive() { return Pc::DosCurrentDrive(); }
bool HostPc::DosFreeSpace(uint8_t d, wm::DiskFree& o) { return Pc::DosFreeSpace(d, o); }
int16_t HostPc::DosMakeDir(const char* p) { return Pc::DosMakeDir(p); }
int16_t HostPc::DosChangeDir(const char* p) { return Pc::DosChangeDir(p); }
int16_t HostPc::DosCreate(const char* p, uint8_t a) { return Pc::DosCreate(p, a); }
int16_t HostPc::DosOpen(const char* p, uint8_t m) { return Pc::DosOpen(p, m); }
int16_t HostPc::DosClose(int16_t h) { return Pc::DosClose(h); }
int32_t HostPc::DosRead(int16_t h, uint16_t c, void* b) { return Pc::DosRead(h, c, b); }
int32_t HostPc::DosWrite(int16_t h, uint16_t c, const void* b) { return Pc::DosWrite(h, c, b); }
int16_t HostPc::DosDelete(const char* p) { return Pc::DosDelete(p); }
int32_t HostPc::DosSeek(int16_t h, int32_t o, uint8_t m) { return Pc::DosSeek(h, o, m); }
int16_t HostPc::DosGetAttr(const char* p) { return Pc::DosGetAttr(p); }
int16_t HostPc::DosSetAttr(const char* p, uint8_t a) { return Pc::DosSetAttr(p, a); }
int16_t HostPc::DosCurrentDir(uint8_t d, char (&o)[256]) { return Pc::DosCurrentDir(d, o); }
int16_t HostPc::DosExec(const char* p, const char* t) { return Pc::DosExec(p, t); }
int16_t HostPc::DosFindFirst(const char* p, uint8_t a, wm::FindData& d) { return Pc::DosFindFirst(p, a, d); }
int16_t HostPc::DosFindNext(wm::FindData& d) { return Pc::DosFindNext(d); }
int16_t HostPc::DosRename(const char* f, const char* t) { return Pc::DosRename(f, t); }
int16_t HostPc::DosSetFileTime(int16_t h, uint16_t t, uint16_t d) { return Pc::DosSetFileTime(h, t, d); }
const uint8_t* HostPc::CommandTail(uint8_t& l) { return Pc::CommandTail(l); }
const char* HostPc::ProgramPath() { return Pc::ProgramPath(); }
const char* HostPc::GetEnv(const char* n) { return Pc::GetEnv(n); }
void HostPc::StartDos(int, char**) {}
void HostPc::OfferTypeAhead() {}
}
