// The DOS release on real DOS machines, and the same run on the simulated
// PC, for comparing the two.
//
// A run is a drive C: (files by DOS path), a key script as the DOS program
// reads it from standard input, and a few machine settings. It is carried
// out on
// - DOSBox (Debian's dosbox, headless, C: a mounted host folder),
// - DOSBox-X (the pinned "emulators" package under Node.js, headless; with
//   a floppy image as A:, where DOS file dates are kept), or
// - the simulated PC, the child programs played by the same stand-ins;
// and each gives the same record of its end: exit code, the text page, the
// keys left in the BIOS keyboard ring, every file.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/needs.h"

namespace wm::dostest {

using Bytes = std::string;

// The stand-in DOS programs the tests put on the machines (COM images):
// an installed product's WM.EXE that exports its configuration, and PKZIP.
const Bytes& ExportProgram();
const Bytes& ZipProgram();
// The program path in dir ("C:\" or "C:\REL").
std::string ProgramIn(const std::string& dir);
// What they write: the export file WENDMOR.AUT in the current directory,
// and the archive named by PKZIP's first argument.
inline constexpr char kExportText[] = "exported configuration\r\n";
inline constexpr char kZipText[] = "new backup\r\n";
// The line the demo release's WM.EXE shows when run bare.
inline constexpr char kDemoMessage[] = "Wendmoor 3000 demo: the mailer itself is not part of this demo.";

struct FileState {
    Bytes bytes;
    std::optional<uint16_t> date, time;  // where the machine keeps DOS dates
    std::optional<uint8_t> attr;
};

struct DosRun {
    // Files by full DOS path, upper case ("C:\WM3000A3.EXE", "A:\X\Y.Z").
    // The program is WM3000A3.EXE in startDir, started there.
    std::map<std::string, Bytes> files;
    std::string startDir = "C:\\";
    // The key script: characters, an extended key as 0 and its scan code.
    Bytes keys;
    // The keys as typed on the emulated keyboard instead (DOSBox-X only):
    // lines of "PIXELS CODE ...", each typed once a new screen stands still
    // (see run_dosbox_x.js), in that machine's key codes.
    std::string typed;
    std::string parameters;  // after the program's name on the command line
    bool mono = false;       // a monochrome (Hercules) display
    // Free 512-byte clusters reported for C: (plenty when unset).
    std::optional<uint16_t> freeClusters;
    bool zipOnPath = false;  // PKZIP found through PATH
    bool comspecUnset = false;
    // Drive A: a formatted 1.44 MB floppy (DOSBox-X), a folder mounted as
    // a floppy drive (DOSBox).
    bool floppyA = false;
    // Keys waiting in the BIOS keyboard ring while the program works, as if
    // typed then: on DOS put there by a stand-in before the program starts
    // (reading a redirected input, it leaves the ring alone), on the
    // simulated PC when the first file is created.
    std::string ringKeys;
    // The command interpreter goes on with the keys the program leaves in
    // the ring, and the record is taken after them: exit code and screen
    // are then those of the command it ran.
    bool shellRunsQueuedKeys = false;
};

struct RingKey {
    uint8_t ch = 0, scan = 0;
    bool operator==(const RingKey&) const = default;
};

struct DosOutcome {
    int exitCode = -1;  // -1 when it ended otherwise
    std::array<uint8_t, 4000> screen{};
    std::vector<RingKey> ring;
    std::map<std::string, FileState> files;  // every file, full DOS path
    std::string log;                         // what the machine said, for failures
};

// Why the machine cannot run here, or nothing when it can.
std::optional<std::string> DosBoxMissing();
std::optional<std::string> DosBoxXMissing();
// Skips a test whose machine is missing; where CI runs (CI=true) it fails.
inline void SkipOrFail(const std::optional<std::string>& missing) {
    if (missing) WM_CANNOT_RUN_HERE(*missing);
}

// The DOS release file, and keys as the DOS program reads a script: F10
// and Del are extended keys.
const Bytes& Release();
inline const Bytes kF10("\0\x44", 2);
inline const Bytes kDel("\0\x53", 2);
inline const Bytes kEsc = "\x1b";
// Title, the terms accepted, the integrity test skipped.
inline const Bytes kToInstallDir = " AGREE\r" + kEsc;

DosOutcome RunOnDosBox(const DosRun& run);
DosOutcome RunOnDosBoxX(const DosRun& run);
DosOutcome RunOnSim(const DosRun& run);

// "" when the two agree on exit code, every cell, the ring and every file's
// bytes (and dates, where both kept them); otherwise what differs.
std::string Differences(const DosOutcome& dos, const DosOutcome& sim);
// The same for the files alone.
std::string FileDifferences(const DosOutcome& dos, const DosOutcome& sim);

}  // namespace wm::dostest
