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
    std::vector<std::string> cwd;  // components below the root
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

// An open file. The node is shared so that a file deleted or renamed while
// open stays valid for its handle, as the DOS file table keeps it.
struct OpenFile {
    std::shared_ptr<Node> node;
    int drive = 0;
    uint32_t pos = 0;
    bool canRead = false;
    bool canWrite = false;
    bool written = false;
    bool stamped = false;  // 57h gave the date and time below
    uint16_t date = 0;
    uint16_t time = 0;
};

// A find-first search, continued by find-next over the live directory.
struct Search {
    int drive = 0;
    std::vector<std::string> dir;
    std::string fcb;      // the pattern as 11 blank-padded characters
    uint8_t attr = 0;
    std::string lastKey;  // order key of the entry found last
    bool done = false;    // the last match has been given
};

struct Fault {
    int nth = 0;
    bool from = false;    // and every later call
    int16_t error = 0;    // 0: a short transfer instead
    uint16_t maxBytes = 0;
};

// A path taken apart against the drives and their current directories.
struct Resolved {
    int16_t error = 0;  // DOS error when the path cannot name anything
    int drive = 0;
    std::vector<std::string> comps;  // absolute, canonical except a bad last name
    bool lastInvalid = false;        // the last component is no valid 8.3 name
};

struct SimPc::Impl {
    std::array<std::optional<Drive>, 26> drives;
    int currentDrive = 2;
    uint16_t clockDate = (1996 - 1980) * 512 + 1 * 32 + 1;
    uint16_t clockTime = 12 * 2048;
    std::array<std::optional<OpenFile>, SimPc::kMaxHandles> handles;
    std::vector<Search> searches;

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

// ---- Paths and names (sim_paths.cpp) -------------------------------------------
// The upper-case 8.3 form of a name, cut to 8 and 3 characters, or nullopt
// when it holds a character DOS refuses, more than one dot or no name.
std::optional<std::string> CanonicalName(const std::string& raw);
// The 11-character blank-padded form of an entry name ("." and ".." included).
std::string FcbName(const std::string& name);
// The 11-character form of a search pattern: "*" fills its field with "?".
std::string FcbPattern(const std::string& pattern);
bool FcbMatch(const std::string& fcbPattern, const std::string& fcbName);
// Takes a path apart. With lastIsPattern the last component is kept as typed.
Resolved Resolve(const SimPc::Impl& m, const char* path, bool lastIsPattern = false);
// The directory the components name, or nullptr.
Node* FindDir(const SimPc::Impl& m, int drive, const std::vector<std::string>& comps);
std::string DrivePath(int drive, const std::vector<std::string>& comps);  // "C:\A\B"

}  // namespace wm::sim
