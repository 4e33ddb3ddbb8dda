// The installer driver: the main sequence, on top of everything it
// sequences. What the steps share (state, settings, disk space, the ways
// out) is one floor lower, in install/state.h.
#pragma once

#include "install/state.h"

namespace wm {

// Resets every piece of shared and payload state to its start value, so a
// test can run the installer more than once in one process.
void ResetInstallerState();

// The whole run: the kit's start-up, then the main sequence. Does not return.
[[noreturn]] void RunInstaller();
// The start-up phase of the main sequence, from setting SourceDir to the
// counts of the progress bar; returns when every check has passed, otherwise
// ends the program with its console line and exit code 200. The kit's
// ConsoleStartup must have run.
void RunStartupChecks();

// What the machine says for the installer when the keys of a scripted run
// (a file or pipe as standard input) run out while one is awaited; it then
// ends the program with kExitFatal. The machine is told it at start.
constexpr char kInputEnded[] = "Input ended; installation stopped.";

}  // namespace wm
