// STUB: replaced by the host's terminal side.
#include "hostpc/host_pc.h"
namespace wm::host {
uint8_t HostPc::DosReadKey() { return Pc::DosReadKey(); }
uint16_t HostPc::BiosEquipment() { return Pc::BiosEquipment(); }
uint8_t HostPc::BiosVideoMode() { return Pc::BiosVideoMode(); }
void HostPc::BiosSetCursorShape(uint16_t) {}
void HostPc::BiosSetCursorPos(uint8_t, uint8_t) {}
void HostPc::BiosGetCursorPos(uint8_t& r, uint8_t& c) { r = c = 0; }
void HostPc::BiosTeletype(uint8_t) {}
void HostPc::BiosSetBorder(uint8_t) {}
bool HostPc::BiosKeyWaiting() { return false; }
void HostPc::StartTerminal() {}
void HostPc::PresentNow() {}
void HostPc::PresentSometimes() {}
void HostPc::RestoreTerminal() {}
}
