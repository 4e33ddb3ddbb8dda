// A simulated PC that records the handle calls the core makes: each read and
// write request before the machine answers it, and each open with its mode.
#pragma once

#include <string>
#include <vector>

#include "simpc/sim_pc.h"

namespace wm::test {

struct HandleCall {
    int16_t handle;
    uint32_t count;
};

class RecordingSim : public sim::SimPc {
public:
    int32_t DosRead(int16_t handle, uint16_t count, void* buf) override {
        reads.push_back({handle, count});
        return SimPc::DosRead(handle, count, buf);
    }
    int32_t DosWrite(int16_t handle, uint16_t count, const void* buf) override {
        writes.push_back({handle, count});
        return SimPc::DosWrite(handle, count, buf);
    }
    int16_t DosOpen(const char* path, uint8_t mode) override {
        opens.push_back({path, mode});
        return SimPc::DosOpen(path, mode);
    }

    struct OpenCall {
        std::string path;
        uint8_t mode;
    };
    std::vector<HandleCall> reads, writes;
    std::vector<OpenCall> opens;
};

}  // namespace wm::test
