#include "harness/paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <vector>

namespace wm::test {

namespace {
// The list belongs to the object that cleans up, so it is still there when
// that object's destructor runs at exit (a separate function-local list would
// be destroyed first).
struct Cleanup {
    std::vector<std::string> dirs;
    ~Cleanup() {
        if (std::getenv("WM_KEEP_TEMP") != nullptr) return;
        for (const auto& d : dirs) {
            std::error_code ec;
            std::filesystem::remove_all(d, ec);
        }
    }
} cleanup;
std::vector<std::string>& TempDirs() { return cleanup.dirs; }
}  // namespace

std::string BuildDir() { return WM_BUILD_DIR; }
std::string SourceDir() { return WM_SOURCE_DIR; }
std::string InstallerImage() { return BuildDir() + "/wminstall"; }
std::string ReleaseTool() { return BuildDir() + "/wmrelease"; }

std::string MakeTempDir(const std::string& tag) {
    std::string templ = (std::filesystem::temp_directory_path() / ("wm-" + tag + "-XXXXXX")).string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    char* made = mkdtemp(buf.data());
    if (made == nullptr) std::abort();
    TempDirs().push_back(made);
    return made;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace wm::test
