// What the DOS machine tests share beyond the machines: the runs they start
// from (the release and its archive are the machines' own, dos_machines.h).
#pragma once

#include <string>

#include "dos_machines.h"

namespace wm::dostest {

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

}  // namespace wm::dostest
