// The simulated PC's state, shared by its source files (not by tests).
#pragma once

#include <array>
#include <csetjmp>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simpc/sim_pc.h"

namespace wm::sim {

// A directory entry: a file with its bytes, or a directory with its entries
// keyed by their (upper-case 8.3) names, so a map walks them in name order.
struct Node {
    bool isDir = false;
    std::string name;
    uint8_t attr = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    std::string data;
    // The bytes are on the disk: put there by the test, or written and then
    // committed (68h). A crash empties a file that is not.
    bool committed = false;
    std::map<std::string, std::shared_ptr<Node>> children;
};

struct Drive {
    std::shared_ptr<Node> root;
    uint64_t freeBytes = 0;
    bool readOnly = false;
    DriveKind kind;
    uint16_t sectorsPerCluster = 8;
    uint16_t bytesPerSector = 512;
    bool wholeClusters = false;  // files hold whole clusters, as on FAT
    std::optional<wm::DiskFree> reported;

    uint64_t Cluster() const { return uint64_t(sectorsPerCluster) * bytesPerSector; }
    // The space a file of this size holds.
    uint64_t Held(uint64_t size) const {
        return wholeClusters ? (size + Cluster() - 1) / Cluster() * Cluster() : size;
    }
};

struct Fault {
    int nth = 0;
    bool from = false;    // and every later call
    int16_t error = 0;    // 0: a short transfer instead
    uint16_t maxBytes = 0;
};

// A path the test gives, taken apart against the drives and their current
// directories by its text alone.
struct Resolved {
    int16_t error = 0;  // DOS error when the path cannot name anything
    int drive = 0;
    std::vector<std::string> comps;  // absolute, canonical except a bad last name
    bool lastInvalid = false;        // the last component is no valid 8.3 name
};

struct SimPc::Impl {
    wm::DiskPc::State dos;  // the DOS layer's drives, handles and searches
    std::array<std::optional<Drive>, 26> drives;
    uint16_t clockDate = (1996 - 1980) * 512 + 1 * 32 + 1;
    uint16_t clockTime = 12 * 2048;
    // The file each open handle has: shared, so that a file deleted or
    // renamed while open stays valid for its handle, as DOS's file table
    // keeps it.
    std::array<std::shared_ptr<Node>, wm::kHandleCount> open;
    bool renamedCommitted = false;  // of the file the last rename moved

    std::optional<std::string> programPath;
    std::string commandTail;  // the tail, then a carriage return as in the PSP
    std::map<std::string, std::string> env;

    // Conventional memory: free paragraphs besides the far block, and
    // whether the block is the program's.
    uint16_t freeParagraphs = kPlentyOfMemory;
    bool farBlockHeld = false;

    uint8_t bda[wm::kBdaSize] = {};
    uint8_t video[wm::kVideoBytes] = {};
    uint8_t border = 0;
    int bells = 0;

    std::deque<std::deque<Key>> batches;
    bool typingFront = false;  // the front batch has begun to be typed
    bool pendingScan = false;  // 07h owes the scan code of an extended key
    uint8_t scan = 0;
    int keysRead = 0;
    int emptyPolls = 0;  // BiosKeyWaiting calls in a row that found no key

    std::map<Op, int> calls;
    std::map<Op, std::vector<Fault>> faults;
    std::optional<uint16_t> shortLimit;  // for the Read or Write in progress

    std::vector<RenameCall> renames;

    std::jmp_buf* jump = nullptr;
    RunResult result;
};

// Any PC service but a key-waiting poll ends a run of polls (see BiosKeyWaiting).
inline void Touch(SimPc::Impl& m) { m.emptyPolls = 0; }
// The start of every DOS operation: counts it, calls onOp, arms a short
// transfer; returns the DOS error of a fault that hits this call, or 0.
int16_t BeginOp(SimPc& sim, SimPc::Impl& m, Op op);

// ---- The test's paths (sim_paths.cpp) -------------------------------------------
// Takes a path apart: each component a DOS name (cut to 8.3, upper case).
Resolved Resolve(const SimPc& pc, const SimPc::Impl& m, const char* path);
// The directory the components name, or nullptr.
Node* FindDir(const SimPc::Impl& m, int drive, const std::vector<std::string>& comps);
std::string DrivePath(int drive, const std::vector<std::string>& comps);  // "C:\A\B"
// The components of a drive's path in the DOS layer's spelling ("/A/B" or "A/B").
std::vector<std::string> SplitPlace(const char* at);

}  // namespace wm::sim
