// The host's DOS paths and 8.3 searches on a temporary folder mapped as
// drive D:. The input is lines: "f NAME" and "d NAME" make a file or a folder
// there (NAME as the host spells it, "/" between levels), every other line
// is a DOS path on D: that is resolved, searched for (as a pattern), asked
// for its attributes, opened and read, and changed into. Nothing is written
// through DOS, and only paths on D: are tried, so the fuzzer never touches
// the rest of the host.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "harness/paths.h"
#include "hostpc/host_dos_names.h"
#include "hostpc/host_dos_paths.h"
#include "hostpc/host_pc.h"

namespace {

constexpr size_t kMaxEntries = 32;
constexpr size_t kMaxPaths = 16;
constexpr int kMaxMatches = kMaxEntries + 8;

std::string gRoot;

std::vector<std::string> Lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else if (data[i] != 0)  // no host or DOS name holds a NUL
            lines.back() += char(data[i]);
    }
    return lines;
}

// Makes a file or folder below the root; false for a name that would leave it.
void MakeEntry(bool folder, const std::string& name) {
    std::filesystem::path path = gRoot;
    for (size_t at = 0; at <= name.size();) {
        size_t end = name.find('/', at);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(at, end - at);
        if (part.empty() || part == "." || part == ".." || part.size() > 255) return;
        path /= part;
        at = end + 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (folder) {
        std::filesystem::create_directory(path, ec);
    } else {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            (void)!write(fd, name.data(), name.size());
            close(fd);
        }
    }
}

bool OnDriveD(const std::string& path) { return path.size() < 2 || path[1] != ':' || (path[0] | 0x20) == 'd'; }

void TryPath(wm::host::HostPc& pc, const std::string& path) {
    using namespace wm::host;
    char host[PATH_MAX];
    if (pc.HostPath(path.c_str(), host, sizeof host) == 0) {
        FUZZ_CHECK(std::strncmp(host, gRoot.c_str(), gRoot.size()) == 0 &&
                       (host[gRoot.size()] == 0 || host[gRoot.size()] == '/'),
                   "a path on D: never leaves the folder of D:");
        char real[PATH_MAX];
        if (realpath(host, real) != nullptr)
            FUZZ_CHECK(std::strncmp(real, gRoot.c_str(), gRoot.size()) == 0 &&
                           (real[gRoot.size()] == 0 || real[gRoot.size()] == '/'),
                       "what a path on D: names lies in the folder of D:");
    }

    wm::FindData dta{};
    const bool wild = wm::HasWildcards(path.c_str());
    std::set<std::string> seen;
    int matches = 0;
    for (int16_t e = pc.DosFindFirst(path.c_str(), 0x16, dta); e == 0; e = pc.DosFindNext(dta)) {
        FUZZ_CHECK(++matches <= kMaxMatches, "a search ends");
        const size_t n = strnlen(dta.name, sizeof dta.name);
        FUZZ_CHECK(n >= 1 && n < sizeof dta.name, "a found name is 1 to 12 characters");
        char fcb[11];
        const std::string name = dta.name;
        if (wild && name != "." && name != "..") {
            FUZZ_CHECK(wm::Fcb83(dta.name, fcb), "a pattern finds only valid 8.3 names");
            FUZZ_CHECK(seen.insert(name).second, "a search finds each name once");
        }
    }

    pc.DosGetAttr(path.c_str());
    const int16_t handle = pc.DosOpen(path.c_str(), 0);
    if (handle >= 0) {
        uint8_t buf[64];
        FUZZ_CHECK(pc.DosRead(handle, sizeof buf, buf) >= 0, "a file opened for reading reads");
        FUZZ_CHECK(pc.DosClose(handle) == 0, "an open file closes");
    }
    if (pc.DosChangeDir(path.c_str()) == 0) {
        char cwd[256];
        FUZZ_CHECK(pc.DosCurrentDir(0, cwd) == 0 && strnlen(cwd, sizeof cwd) < sizeof cwd,
                   "the current directory can be told");
        FUZZ_CHECK(pc.DosChangeDir("D:\\") == 0, "back to the root");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gRoot = std::filesystem::canonical(wm::test::MakeTempDir("fuzz-paths")).string();
    setenv("WM_DRIVE_D", gRoot.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wm::fuzz::EmptyFolder(gRoot);
    const std::vector<std::string> lines = Lines(data, size);
    std::vector<std::string> paths;
    size_t entries = 0;
    for (const std::string& line : lines) {
        if ((line.rfind("f ", 0) == 0 || line.rfind("d ", 0) == 0) && entries < kMaxEntries) {
            MakeEntry(line[0] == 'd', line.substr(2));
            ++entries;
        } else if (OnDriveD(line) && paths.size() < kMaxPaths) {
            paths.push_back(line);
        }
    }
    if (chdir(gRoot.c_str()) != 0) std::abort();
    wm::host::HostPc pc;
    char arg0[] = "wminstall";
    char* argv[] = {arg0, nullptr};
    pc.StartDos(1, argv);
    FUZZ_CHECK(pc.CurrentDriveIndex() == 3, "started on D:, which holds the working directory");
    for (const std::string& path : paths) TryPath(pc, path);
    return 0;
}
