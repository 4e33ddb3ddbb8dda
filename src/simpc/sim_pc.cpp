// STUB: replaced by the simulated PC.
#include "simpc/sim_pc.h"
namespace wm::sim {
struct SimPc::Impl {};
SimPc::SimPc() : impl_(new Impl) {}
SimPc::~SimPc() = default;
}
