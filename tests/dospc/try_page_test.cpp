// The page of build/try (make try) in headless Chromium: a whole new
// installation typed on the page as keyboard events, each screen compared
// cell by cell with the simulated PC's run of the same keys, every file of
// the installation folder byte for byte, the demo WM.EXE started by the keys
// the installer queued, and no request beyond the page's own server; a
// cancelled run, after which the page lists no installation; and the
// page's DOSBox on a FAT image, where it keeps no DOS date either.
//
// Like the other DOS machines it must run where CI runs (CI=true).
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>

#include "dos_cases.h"

namespace wm::dostest {
namespace {

// A key as the DOS program reads it (a character, or 0 and the scan code
// of an extended key) and as the page is given it: a KeyboardEvent code,
// "Shift+CODE" or "Control+CODE" with the modifier held.
struct Key {
    Bytes dos;
    std::string page;
};
using Keys = std::vector<Key>;

Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Characters as a US keyboard types them: capitals and ':' with Shift.
Keys Chars(const std::string& text) {
    Keys keys;
    for (const char c : text) {
        std::string page;
        if (c >= 'A' && c <= 'Z') page = std::string("Shift+Key") + c;
        else if (c >= 'a' && c <= 'z') page = std::string("Key") + char(c - 32);
        else if (c >= '0' && c <= '9') page = std::string("Digit") + c;
        else if (c == ':') page = "Shift+Semicolon";
        else if (c == '\\') page = "Backslash";
        else if (c == '.') page = "Period";
        else if (c == ' ') page = "Space";
        else if (c == '\r') page = "Enter";
        else if (c == '\b') page = "Backspace";
        else if (c == '\x1b') page = "Escape";
        else throw std::invalid_argument("no key for this character on the page");
        keys.push_back(Key{Bytes(1, c), page});
    }
    return keys;
}

Key Extended(uint8_t scan, const char* page) { return Key{Bytes{'\0', char(scan)}, page}; }
Key Ctrl(char letter) { return Key{Bytes(1, char(letter - '@')), std::string("Control+Key") + letter}; }

const Key kF10Key{kF10, "F10"}, kDelKey{kDel, "Delete"}, kHome = Extended(0x47, "Home"),
          kEnd = Extended(0x4F, "End"), kLeft = Extended(0x4B, "ArrowLeft"), kRight = Extended(0x4D, "ArrowRight"),
          kUp = Extended(0x48, "ArrowUp"), kDown = Extended(0x50, "ArrowDown");

// A new installation, each screen with the keys typed on it. The directory
// is typed with every editing key the field knows: "C:\WM.1", Ctrl+N leaves
// the field and comes back, End, two Backspaces and Del make it "C:\W", and
// from Home three Rights and "WENDMOOR" give "C:\WENDMOOR"; Up and Down
// leave and come back again.
struct Screen {
    const char* name;
    Keys keys;
};
const std::vector<Screen> kNewInstallation = {
    {"title", Chars(" ")},
    {"terms", Chars("AGREE\r")},
    {"archive", Chars("\x1b")},
    {"directory", Chars("C:\\WM.1") + Keys{Ctrl('N'), kEnd} + Chars("\b\b") + Keys{kLeft, kDelKey}},
    {"edited", Keys{kHome, kRight, kRight, kRight} + Chars("WENDMOOR") + Keys{kUp, kDown}},
    {"typed", {kF10Key}},
    {"final", {}},
};
// The terms refused: nothing is installed.
const std::vector<Screen> kCancelled = {
    {"title", Chars(" ")},
    {"terms", Chars("\x1b")},
    {"final", {}},
};

// The characters of a text page, a line a row.
std::string Text(const TextPage& page) {
    std::string s;
    for (size_t i = 0; i < page.size(); i += 2) {
        s += page[i] < 0x20 ? '.' : char(page[i]);
        if (i % 160 == 158) s += '\n';
    }
    return s;
}

// The simulated PC's screen before each screen's keys, and its end.
struct Expected {
    std::vector<PageStep> steps;
    DosOutcome end;
};

Expected OnTheSimulatedPc(const std::vector<Screen>& screens) {
    DosRun run;
    run.files["C:\\WM3000A3.EXE"] = Release();
    run.files["C:\\WM3000A3.ZIP"] = Archive();
    Expected e;
    for (const Screen& screen : screens) {
        e.end = RunOnSim(run);
        PageStep step{screen.name, e.end.screen, {}};
        for (const Key& key : screen.keys) {
            step.keys.push_back(key.page);
            run.keys += key.dos;
        }
        e.steps.push_back(step);
    }
    return e;
}

// The number of the page's screens that differ from the simulated PC's.
int ExpectScreens(const PageOutcome& page, const Expected& e) {
    int differing = 0;
    for (const PageStep& step : e.steps) {
        const std::string d = ScreenDifferences(page.screens.at(step.name), step.screen);
        EXPECT_EQ(d, "") << step.name << "\n" << page.log;
        differing += d.empty() ? 0 : 1;
    }
    return differing;
}

// The simulated PC's files directly in folder ("C:\WENDMOOR\"), by name.
std::map<std::string, Bytes> FilesIn(const DosOutcome& sim, const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& [path, f] : sim.files)
        if (path.rfind(folder, 0) == 0 && path.find('\\', folder.size()) == std::string::npos)
            files[path.substr(folder.size())] = f.bytes;
    return files;
}

// Each file of the folder the page's installer ended in against the
// simulated PC's; the names of those identical.
std::set<std::string> ExpectFiles(const PageOutcome& page, const std::map<std::string, Bytes>& sim) {
    std::set<std::string> same;
    for (const auto& [name, bytes] : sim) {
        const auto got = page.files.find(name);
        EXPECT_NE(got, page.files.end()) << name << " is not on the page's drive C:";
        if (got == page.files.end()) continue;
        EXPECT_EQ(got->second, bytes) << name << " differs";
        if (got->second == bytes) same.insert(name);
    }
    EXPECT_EQ(page.files.size(), sim.size()) << "the page's folder holds other files";
    return same;
}

TEST(OnThePage, NewInstallationTypedInTheBrowser) {
    SkipOrFail(BrowserMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    const Expected e = OnTheSimulatedPc(kNewInstallation);
    const std::string folder = "C:\\WENDMOOR\\";
    const auto sim = FilesIn(e.end, folder);
    ASSERT_EQ(e.end.exitCode, 0);
    ASSERT_EQ(sim.count("WM.EXE"), 1u);

    // A release whose WM.EXE is no DOS program has no demo to show.
    const std::string kDemo = kDemoMessage;
    const bool demoRuns = sim.at("WM.EXE").rfind("MZ", 0) == 0;
    const PageOutcome page = RunOnPage(e.steps, demoRuns ? kDemo : "", {"title", "final", "demo"}, WM_TRY_SHOTS);

    const int differing = ExpectScreens(page, e);
    EXPECT_EQ(page.endedIn + "\\", folder);
    const std::set<std::string> same = ExpectFiles(page, sim);
    const int releaseFiles = int(same.size() - same.count("WENDMOR.INS"));
    EXPECT_EQ(releaseFiles, 18);
    std::vector<std::string> listing;
    for (const auto& [name, bytes] : sim) listing.push_back(name + " " + std::to_string(bytes.size()));
    EXPECT_EQ(page.filesHeading, "The installation folder C:\\WENDMOOR: 19 files");

    // The page's table of the folder, in the machine's directory order, with
    // a DOS date for each file. DOSBox keeps no date a program sets on a
    // mounted folder (a real DOS does): the files the simulated PC dates
    // 1996-02-18 08:30:00 (2052h, 43C0h) show the time of their writing,
    // within the page's run (DOS counts in 2 s; its clock is the browser's
    // local time at boot, as this process's), and the page says so.
    const std::regex row(R"(([^ ]+) ([0-9,]+) (\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d))");
    std::set<std::string> released;
    for (const auto& [path, f] : e.end.files)
        if (path.rfind(folder, 0) == 0 && f.date == 0x2052 && f.time == 0x43C0) released.insert(path.substr(folder.size()));
    EXPECT_EQ(released.size(), 18u);
    const time_t opened = time_t(page.openedAtMs / 1000), ended = time_t((page.openedAtMs + page.endMs) / 1000);
    std::vector<std::string> shown;
    int writtenDuringRun = 0;
    std::istringstream lines(page.listing);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, row)) << line;
        std::string size = m[2];
        size.erase(std::remove(size.begin(), size.end(), ','), size.end());
        shown.push_back(std::string(m[1]) + " " + size);
        if (released.count(m[1]) == 0) continue;
        std::tm t{};
        t.tm_year = std::stoi(m[3]) - 1900;
        t.tm_mon = std::stoi(m[4]) - 1;
        t.tm_mday = std::stoi(m[5]);
        t.tm_hour = std::stoi(m[6]);
        t.tm_min = std::stoi(m[7]);
        t.tm_sec = std::stoi(m[8]);
        t.tm_isdst = -1;
        const time_t written = std::mktime(&t);
        const bool duringRun = written >= opened - 2 && written <= ended + 2;
        EXPECT_TRUE(duringRun) << line << ": not written between " << opened << " and " << ended;
        writtenDuringRun += duringRun;
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, listing);
    EXPECT_EQ(page.filesNote,
              "This page's drive C: is a folder in the emulator's memory, where DOSBox ignores the date a program gives a "
              "file: the dates above are the time each file was written. On a real disk every file of the release gets "
              "18 February 1996, 08:30.");

    if (demoRuns) EXPECT_NE(Text(page.demo).find(kDemo), std::string::npos) << "the demo did not run:\n" << Text(page.demo);
    else std::cout << "The release's WM.EXE is no DOS program: no demo to see run.\n";
    EXPECT_EQ(page.outsideRequests, "");

    // The screen scaled by a whole number, not smoothed; the links give the release.
    std::istringstream canvas(page.canvas);
    double width = 0, height = 0, shownWidth = 0, shownHeight = 0;
    std::string rendering;
    canvas >> width >> height >> shownWidth >> shownHeight >> rendering;
    const double scale = shownWidth / width;
    EXPECT_TRUE(width == 640 && height == 400 && scale >= 1 && scale == int(scale) && shownHeight == height * scale)
        << page.canvas;
    EXPECT_EQ(rendering, "pixelated");
    ASSERT_EQ(page.links.size(), 2u);
    EXPECT_TRUE(page.links.at("WM3000A3.EXE") == Release());
    EXPECT_TRUE(page.links.at("WM3000A3.ZIP") == Archive());

    // Started again: the title on a fresh drive C: with the release alone.
    EXPECT_EQ(ScreenDifferences(page.again, e.steps.front().screen), "");
    EXPECT_EQ(page.againDriveC, "WM3000A3.EXE\nWM3000A3.ZIP");
    // As a file:// page it says it must be served.
    EXPECT_NE(page.filePage.find("must be served"), std::string::npos) << page.filePage;
    std::cout << e.steps.size() << " screens compared with the simulated PC, " << differing << " with differing cells; "
              << releaseFiles << "/18 release files identical, " << writtenDuringRun
              << " of them dated during the run (not 1996-02-18 08:30:00); " << std::count(page.outsideRequests.begin(), page.outsideRequests.end(), '\n') + !page.outsideRequests.empty()
              << " outside requests\n";
    std::cout << "From opening the page to the title screen: " << page.firstScreenMs << " ms; to the end: " << page.endMs
              << " ms\n";
}

TEST(OnThePage, CancelledOnTheTermsLeavesNoInstallationToList) {
    SkipOrFail(BrowserMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    const Expected e = OnTheSimulatedPc(kCancelled);
    ASSERT_EQ(e.end.exitCode, 0);
    const PageOutcome page = RunOnPage(e.steps, "", {}, WM_TRY_SHOTS);
    EXPECT_EQ(ExpectScreens(page, e), 0);
    EXPECT_EQ(page.endedIn, "C:\\");
    const auto sim = FilesIn(e.end, "C:\\");
    EXPECT_EQ(ExpectFiles(page, sim).size(), sim.size());
    EXPECT_EQ(page.filesHeading, "The installer has ended without an installation (it ended in C:\\).");
    EXPECT_EQ(page.listing, "");
    EXPECT_EQ(page.filesNote, "");
    EXPECT_EQ(page.outsideRequests, "");
}

// Why the page's drive C: is no FAT image: the page's DOSBox keeps no date
// a program sets even there, and a file it creates on an image is dated 0
// (a real DOS, and DOSBox-X in OnDosBoxX, keep 1996-02-18 08:30:00).
TEST(OnThePagesDosBox, AFatImageKeepsNoDateTheInstallerSets) {
    SkipOrFail(DosBoxXMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    DosRun run = Base();
    run.floppyA = true;
    run.keys = kToInstallDir + "A:\\WENDMOOR" + kF10;
    const DosOutcome dos = RunOnPagesDosBox(run);
    const DosOutcome sim = RunOnSim(run);
    EXPECT_EQ(dos.exitCode, sim.exitCode) << dos.log;
    EXPECT_EQ(ScreenDifferences(dos.screen, sim.screen), "");
    int released = 0;
    for (const auto& [path, f] : sim.files) {
        if (path.rfind("A:\\WENDMOOR\\", 0) != 0 || f.date != 0x2052 || f.time != 0x43C0) continue;
        ++released;
        const auto got = dos.files.find(path);
        ASSERT_NE(got, dos.files.end()) << path << " is not on the image\n" << dos.log;
        EXPECT_EQ(got->second.bytes, f.bytes) << path;
        EXPECT_EQ(got->second.date, 0) << path;
        EXPECT_EQ(got->second.time, 0) << path;
    }
    EXPECT_EQ(released, 18);
}

}  // namespace
}  // namespace wm::dostest
