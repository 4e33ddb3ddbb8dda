// A host PC started in a fresh temporary folder, with the process's working
// directory and the variables a test changes put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/paths.h"
#include "hostpc/host_pc.h"

namespace wm::test {

// The DOS path of a host path on drive C: (the host root).
inline std::string OnC(const std::string& host) {
    std::string dos = "C:" + host;
    for (char& c : dos) {
        if (c == '/') c = '\\';
    }
    return dos;
}

inline std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) != nullptr ? std::string(buf) : path;
}

// A script that records how it was started into ran.txt of its working
// directory: its arguments, that directory and its standard streams.
inline const char kRecorder[] =
    "#!/bin/sh\n"
    "fds=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2)\"\n"
    "printf 'args:%s\\ncwd:%s\\nfds:%s\\n' \"$*\" \"$(pwd)\" \"$fds\" > ran.txt\n";

class HostDosTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedCwd_ = std::filesystem::current_path();
        dir_ = RealPath(MakeTempDir("hostdos"));
        for (char d = 'A'; d <= 'Z'; ++d) Env(std::string("WM_DRIVE_") + d, std::nullopt);
    }
    void TearDown() override {
        std::filesystem::current_path(savedCwd_);
        for (const auto& [name, value] : savedEnv_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    // Sets (or with nullopt removes) a variable until the test ends.
    void Env(const std::string& name, const std::optional<std::string>& value) {
        if (savedEnv_.count(name) == 0) {
            const char* old = getenv(name.c_str());
            savedEnv_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }

    // Starts the DOS side in `cwd` (the test folder unless given) with these arguments.
    void Start(const std::vector<std::string>& args = {}, const std::string& cwd = "") {
        std::filesystem::current_path(cwd.empty() ? dir_ : cwd);
        std::vector<std::string> all = {"wminstall"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pc_.StartDos(int(all.size()), argv.data());
    }

    std::string Host(const std::string& rel) const { return dir_ + "/" + rel; }
    std::string Dos(const std::string& rel) const { return OnC(Host(rel)); }

    void Put(const std::string& rel, const std::string& bytes, mode_t mode = 0644) const {
        std::filesystem::create_directories(std::filesystem::path(Host(rel)).parent_path());
        std::ofstream(Host(rel), std::ios::binary) << bytes;
        chmod(Host(rel).c_str(), mode);
    }
    void MakeDir(const std::string& rel) const { std::filesystem::create_directories(Host(rel)); }
    std::optional<std::string> Bytes(const std::string& rel) const {
        std::ifstream in(Host(rel), std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& rel) const {
        struct stat st;
        return lstat(Host(rel).c_str(), &st) == 0;
    }
    // Names in a folder of the test directory, sorted.
    std::vector<std::string> List(const std::string& rel = "") const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(rel.empty() ? dir_ : Host(rel))) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The whole content of a file read through the DOS side, or the error.
    std::string ReadThroughDos(const std::string& dosPath) {
        int16_t h = pc_.DosOpen(dosPath.c_str(), wm::kOpenRead);
        if (h < 0) return "error " + std::to_string(-h);
        std::string out;
        char buf[512];
        for (int32_t n; (n = pc_.DosRead(h, sizeof buf, buf)) > 0;) out.append(buf, size_t(n));
        pc_.DosClose(h);
        return out;
    }

    std::string CurrentDir(uint8_t drive = 0) {
        char out[256];
        int16_t e = pc_.DosCurrentDir(drive, out);
        return e == 0 ? std::string(out) : "error " + std::to_string(-e);
    }

    wm::host::HostPc pc_;
    std::string dir_;

private:
    std::filesystem::path savedCwd_;
    std::map<std::string, std::optional<std::string>> savedEnv_;
};

}  // namespace wm::test
