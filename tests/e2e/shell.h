// What the end-to-end tests do from a shell: quote a word, run a command and
// take its output, write and read whole files, pack a release.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "harness/paths.h"
#include "payload/program_file.h"

namespace wm::test {

// A word for sh, whatever it holds.
inline std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A command's standard output and error; its status in *status.
inline std::string Output(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    *status = pclose(p);
    return out;
}

inline void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The file's bytes, or "<missing>".
inline std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The eighteen entries (content(k) for entry k) written into root/SRC and
// packed with the installer image into root/DISK/WM3000A3.EXE: the packer's
// status (0 when done), its output into *out.
inline int PackRelease(const std::filesystem::path& root, const std::function<std::string(int)>& content,
                       std::string* out) {
    const std::filesystem::path source = root / "SRC";
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(root / "DISK");
    for (int k = 1; k <= kEntryCount; ++k) Write(source / EntryNames[k - 1], content(k));
    int status = -1;
    *out = Output(Quoted(ReleaseTool()) + " pack " + Quoted(InstallerImage()) + " " + Quoted(source.string()) + " " +
                      Quoted((root / "DISK" / "WM3000A3.EXE").string()),
                  &status);
    return status;
}

}  // namespace wm::test
