// The DOS release on real DOS machines, and the same run on the simulated
// PC, for comparing the two; and the release on the page of build/try in a
// browser.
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
#include <set>
#include <string>
#include <vector>

#include "harness/needs.h"

namespace wm::dostest {

using Bytes = std::string;
using TextPage = std::array<uint8_t, 4000>;  // character and attribute, row by row

// The DOS release of the build: build/dos-release/WM3000A3.EXE and .ZIP.
const Bytes& Release();
const Bytes& Archive();

// The stand-in DOS programs the tests put on the machines (COM images):
// an installed product's WM.EXE that exports its configuration, and PKZIP.
const Bytes& ExportProgram();
const Bytes& ZipProgram();
// The program path in dir ("C:\" or "C:\REL").
std::string ProgramIn(const std::string& dir);
// The other helpers (programs/*.s): MEMFREE.COM, which appends the largest
// free block in paragraphs to C:\HARNESS\MEMFREE.TXT and, given a command
// tail, exports as ExportProgram does; VIDMODE.COM N sets video mode N;
// BREAKST.COM appends the BREAK state to C:\HARNESS\BREAK.TXT.
const Bytes& MemFreeProgram();
// HANDLERS.COM, a stand-in WM.EXE that raises INT 24h and 23h through the
// handlers it inherits and reports the answers in C:\HARNESS\HANDLERS.TXT,
// then exports as ExportProgram does.
const Bytes& HandlersProgram();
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
    // Free clusters of sectorsPerCluster 512-byte sectors reported for C:
    // (plenty when unset).
    std::optional<uint16_t> freeClusters;
    uint16_t sectorsPerCluster = 1;
    // Files given the read-only attribute: on the floppy by mtools (mattrib
    // +r) and on the simulated PC; DOSBox's host folder drive C: shows none,
    // so only files on A: have it on both.
    std::set<std::string> readOnly;
    // The floppy's cluster in sectors (0: mformat's own), and the clusters
    // left free on it, the rest filled by A:\FILLER.BIN (all free when unset).
    uint16_t floppyClusterSectors = 0;
    std::optional<uint16_t> floppyFreeClusters;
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
    bool writeProtectedA = false;  // ...and write-protected (DOSBox-X: imgmount -ro)
    // Drive D: a CD-ROM holding the "D:\" files (startDir "D:\" starts the
    // program there).
    bool cdromD = false;
    std::vector<std::string> before;  // shell lines before the program (HARNESS programs by name)
    bool breakAfter = false;          // BREAKST.COM right after the program
    // Free memory for the far block on the simulated PC (plenty when
    // unset); a DOS machine has what its shell and `before` leave.
    std::optional<uint16_t> freeParagraphs;
    int cycles = 50000;               // the machine's fixed speed
};

struct RingKey {
    uint8_t ch = 0, scan = 0;
    bool operator==(const RingKey&) const = default;
};

struct DosOutcome {
    int exitCode = -1;  // -1 when it ended otherwise
    TextPage screen{};
    std::vector<RingKey> ring;
    uint8_t videoMode = 0, columns = 0;  // the BIOS data area's, at the end
    std::map<std::string, FileState> files;  // every file, full DOS path
    // What the harness programs wrote (MEMFREE.TXT, BREAK.TXT,
    // HANDLERS.TXT), DOS only.
    std::map<std::string, Bytes> reports;
    std::string log;                         // what the machine said, for failures
};

// Why the machine cannot run here, or nothing when it can.
std::optional<std::string> DosBoxMissing();
std::optional<std::string> DosBoxXMissing();
std::optional<std::string> BrowserMissing();
// Skips a test whose machine is missing; where CI runs (CI=true) it fails.
inline void SkipOrFail(const std::optional<std::string>& missing) {
    if (missing) WM_CANNOT_RUN_HERE(*missing);
}

// Keys as the DOS program reads a script: F10 and Del are extended keys.
inline const Bytes kF10("\0\x44", 2);
inline const Bytes kDel("\0\x53", 2);
inline const Bytes kEsc = "\x1b";
// Title, the terms accepted, the integrity test skipped.
inline const Bytes kToInstallDir = " AGREE\r" + kEsc;

DosOutcome RunOnDosBox(const DosRun& run);
DosOutcome RunOnDosBoxX(const DosRun& run);
// The page's DOSBox (make try) under Node.js, run as DOSBox-X is.
DosOutcome RunOnPagesDosBox(const DosRun& run);
DosOutcome RunOnSim(const DosRun& run);

// The page of build/try in headless Chromium (try_page.js): one step a
// screen, in order. The page's drive C: holds the release and its archive.
struct PageStep {
    std::string name;            // "final": the screen the installer ended with
    TextPage screen{};           // awaited before the keys are typed
    std::vector<std::string> keys;  // KeyboardEvent codes, "Shift+CODE" with Shift held
};

struct PageOutcome {
    std::map<std::string, TextPage> screens;  // by step name, as the page showed it
    TextPage demo{};                          // the text page once demoText showed, or at the time-out
    std::string endedIn;                      // the folder the installer ended in ("C:\WENDMOOR")
    std::map<std::string, Bytes> files;       // its files as the machine holds them, by name
    std::string filesHeading;                 // what the page says of that folder
    std::string filesNote;                    // what it says below the table of the DOS dates shown
    std::string listing;                      // the page's table of that folder: "NAME SIZE DATE TIME" lines
    std::string canvas;                       // "WIDTH HEIGHT SHOWN_WIDTH SHOWN_HEIGHT RENDERING" of the screen
    std::map<std::string, Bytes> links;       // what each download link gives, by its href
    TextPage again{};                         // the first step's screen after the button to start again
    std::string againDriveC;                  // then the root of drive C:, one name a line
    std::string filePage;                     // what the page says as a file:// page
    std::string outsideRequests;              // one a line: requests beyond the page's own server
    int firstScreenMs = -1, endMs = -1;       // from opening the page
    int64_t openedAtMs = -1;                  // when the page was opened, since 1970
    std::string log;
};

// demoText empty: nothing is awaited after the installer. The screenshots
// of the steps named in shots go to shotsPrefix-NAME.png.
PageOutcome RunOnPage(const std::vector<PageStep>& steps, const std::string& demoText,
                      const std::vector<std::string>& shots, const std::string& shotsPrefix);

// "" when the two pages agree in every cell; otherwise the first cells that
// differ and how many do.
std::string ScreenDifferences(const TextPage& dos, const TextPage& sim);

// "" when the two agree on exit code, every cell, the video mode, the ring
// (unless left out) and every file's bytes (and dates, where both kept
// them); otherwise what differs.
std::string Differences(const DosOutcome& dos, const DosOutcome& sim, bool withRing = true);
// The same for the files alone.
std::string FileDifferences(const DosOutcome& dos, const DosOutcome& sim);

}  // namespace wm::dostest
