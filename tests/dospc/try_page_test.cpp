// The page of build/try (make try) in headless Chromium: a whole new
// installation typed on the page as keyboard events, each screen compared
// cell by cell with the simulated PC's run of the same keys, every file of
// the installation folder byte for byte, the demo WM.EXE started by the keys
// the installer queued, and no request beyond the page's own server.
//
// Like the other DOS machines it must run where CI runs (CI=true).
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <regex>
#include <sstream>

#include "dos_machines.h"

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
const Screen kNewInstallation[] = {
    {"title", Chars(" ")},
    {"terms", Chars("AGREE\r")},
    {"archive", Chars("\x1b")},
    {"directory", Chars("C:\\WM.1") + Keys{Ctrl('N'), kEnd} + Chars("\b\b") + Keys{kLeft, kDelKey}},
    {"edited", Keys{kHome, kRight, kRight, kRight} + Chars("WENDMOOR") + Keys{kUp, kDown}},
    {"typed", {kF10Key}},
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

TEST(OnThePage, NewInstallationTypedInTheBrowser) {
    SkipOrFail(BrowserMissing());
    if (HasFatalFailure() || IsSkipped()) return;
    DosRun run;
    run.files["C:\\WM3000A3.EXE"] = Release();
    run.files["C:\\WM3000A3.ZIP"] = Archive();
    std::vector<PageStep> steps;
    DosOutcome sim;
    for (const Screen& screen : kNewInstallation) {
        sim = RunOnSim(run);
        PageStep step{screen.name, sim.screen, {}};
        for (const Key& key : screen.keys) {
            step.keys.push_back(key.page);
            run.keys += key.dos;
        }
        steps.push_back(step);
    }
    ASSERT_EQ(sim.exitCode, 0);
    ASSERT_EQ(sim.files.count("C:\\WENDMOOR\\WM.EXE"), 1u);

    // A release whose WM.EXE is no DOS program has no demo to show.
    const std::string kDemo = kDemoMessage;
    const std::string folder = "C:\\WENDMOOR\\";
    const bool demoRuns = sim.files[folder + "WM.EXE"].bytes.rfind("MZ", 0) == 0;
    const PageOutcome page = RunOnPage(steps, demoRuns ? kDemo : "", {"title", "final", "demo"}, WM_TRY_SHOTS);

    int differing = 0;
    for (const PageStep& step : steps) {
        const std::string d = ScreenDifferences(page.screens.at(step.name), step.screen);
        EXPECT_EQ(d, "") << step.name << "\n" << page.log;
        differing += d.empty() ? 0 : 1;
    }

    int releaseFiles = 0;
    std::vector<std::string> listing;
    for (const auto& [path, f] : sim.files) {
        if (path.rfind(folder, 0) != 0) continue;
        const std::string name = path.substr(folder.size());
        listing.push_back(name + " " + std::to_string(f.bytes.size()));
        const auto got = page.files.find(name);
        ASSERT_NE(got, page.files.end()) << name << " is not on the page's drive C:";
        EXPECT_EQ(got->second, f.bytes) << name << " differs";
        if (got->second == f.bytes && name != "WENDMOR.INS") ++releaseFiles;
    }
    EXPECT_EQ(releaseFiles, 18);
    EXPECT_EQ(page.files.size(), listing.size()) << "the page's folder holds other files";

    // The page's table of the folder, in the machine's directory order, with
    // a DOS date for each file. DOSBox keeps no date a program sets on a
    // mounted folder (a real DOS does): the dates are those of the writing.
    const std::regex row(R"(([^ ]+) ([0-9,]+) \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    std::vector<std::string> shown;
    std::istringstream lines(page.listing);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, row)) << line;
        std::string size = m[2];
        size.erase(std::remove(size.begin(), size.end(), ','), size.end());
        shown.push_back(std::string(m[1]) + " " + size);
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, listing);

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
    EXPECT_EQ(ScreenDifferences(page.again, steps.front().screen), "");
    EXPECT_EQ(page.againDriveC, "WM3000A3.EXE\nWM3000A3.ZIP");
    // As a file:// page it says it must be served.
    EXPECT_NE(page.filePage.find("must be served"), std::string::npos) << page.filePage;
    std::cout << steps.size() << " screens compared with the simulated PC, " << differing << " with differing cells; "
              << releaseFiles << "/18 release files identical; " << std::count(page.outsideRequests.begin(), page.outsideRequests.end(), '\n') + !page.outsideRequests.empty()
              << " outside requests\n";
    std::cout << "From opening the page to the title screen: " << page.firstScreenMs << " ms; to the end: " << page.endMs
              << " ms\n";
}

}  // namespace
}  // namespace wm::dostest
