// What the DOS machine tests share: the release they run, the keys of their
// scripts, the runs they start from, and the rule for a missing machine.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "dos_machines.h"

namespace wm::dostest {

inline Bytes HostFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline const Bytes& Release() {
    static const Bytes bytes = HostFile(WM_DOS_RELEASE);
    return bytes;
}

inline const Bytes& Archive() {
    static const Bytes bytes = HostFile(WM_DOS_ARCHIVE);
    return bytes;
}

// Keys as the DOS program reads a script: F10 and Del are extended keys.
inline const Bytes kF10("\0\x44", 2);
inline const Bytes kDel("\0\x53", 2);
inline const Bytes kEsc = "\x1b";
// Title, the terms accepted, the integrity test skipped.
inline const Bytes kToInstallDir = " AGREE\r" + kEsc;

inline DosRun Base() {
    DosRun run;
    run.files["C:\\WM3000A3.EXE"] = Release();
    return run;
}

// An installation of an earlier release in C:\WENDMOOR (or A:\WENDMOOR):
// its WM.EXE exports the configuration, an earlier backup is there.
inline DosRun Upgrade(const std::string& drive, bool zipOnPath) {
    DosRun run = Base();
    const std::string dir = drive + ":\\WENDMOOR\\";
    run.files[dir + "WM.EXE"] = ExportProgram();
    run.files[dir + "OLD-CFG.ZIP"] = "earlier backup\r\n";
    run.files[dir + "NODE.DSI"] = "node settings\r\n";
    run.files[dir + "WMEDIT.EXE"] = Bytes(3000, 'e');
    run.files["C:\\WENDMOR.INS"] = "C:\r\n" + dir.substr(0, dir.size() - 1) + "\r\n";
    run.keys = kToInstallDir + kF10;
    run.zipOnPath = zipOnPath;
    run.floppyA = drive == "A";
    return run;
}

// The machines must be there where CI runs (CI=true): there a missing one
// fails the test instead of skipping it.
inline void SkipOrFail(const std::optional<std::string>& missing) {
    if (!missing) return;
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "CI must run the DOS machines: " << *missing;
    GTEST_SKIP() << *missing;
}

}  // namespace wm::dostest
