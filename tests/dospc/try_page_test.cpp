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

// What is typed before each screen's successor: as the DOS program reads
// it on the simulated PC, and as keys on the page (capitals and ':' with
// Shift held, F10 after the text when asked).
struct Typing {
    const char* screen;
    Bytes text;
    bool f10;
};

const Typing kNewInstallation[] = {
    {"title", " ", false},
    {"terms", "AGREE\r", false},
    {"archive", "\x1b", false},
    {"directory", "C:\\WENDMOOR", true},
    {"final", "", false},
};

const Bytes kF10("\0\x44", 2);

std::vector<std::string> PageKeys(const Typing& t) {
    std::vector<std::string> keys;
    for (const char c : t.text) {
        if (c >= 'A' && c <= 'Z') keys.push_back(std::string("Shift+Key") + c);
        else if (c >= 'a' && c <= 'z') keys.push_back(std::string("Key") + char(c - 32));
        else if (c >= '0' && c <= '9') keys.push_back(std::string("Digit") + c);
        else if (c == ':') keys.push_back("Shift+Semicolon");
        else if (c == '\\') keys.push_back("Backslash");
        else if (c == '.') keys.push_back("Period");
        else if (c == ' ') keys.push_back("Space");
        else if (c == '\r') keys.push_back("Enter");
        else if (c == '\x1b') keys.push_back("Escape");
        else throw std::invalid_argument("no key for this character on the page");
    }
    if (t.f10) keys.push_back("F10");
    return keys;
}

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
    for (const Typing& t : kNewInstallation) {
        sim = RunOnSim(run);
        steps.push_back(PageStep{t.screen, sim.screen, PageKeys(t)});
        run.keys += t.text + (t.f10 ? kF10 : "");
    }
    ASSERT_EQ(sim.exitCode, 0);

    // The demo WM.EXE shows this when it runs; a release whose WM.EXE is no
    // DOS program has nothing to show.
    const std::string kDemo = "Wendmoor 3000 demo";
    const std::string folder = "C:\\WENDMOOR\\";
    const bool demoRuns = sim.files[folder + "WM.EXE"].bytes.rfind("MZ", 0) == 0;
    const PageOutcome page = RunOnPage(steps, demoRuns ? kDemo : "", {"title", "final"}, WM_TRY_SHOTS);

    for (const PageStep& step : steps)
        EXPECT_EQ(ScreenDifferences(page.screens.at(step.name), step.screen), "") << step.name << "\n" << page.log;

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

    // Started again: the title on a fresh drive C: with the release alone.
    EXPECT_EQ(ScreenDifferences(page.again, steps.front().screen), "");
    EXPECT_EQ(page.againDriveC, "WM3000A3.EXE\nWM3000A3.ZIP");
    // As a file:// page it says it must be served.
    EXPECT_NE(page.filePage.find("must be served"), std::string::npos) << page.filePage;
    std::cout << "From opening the page to the title screen: " << page.firstScreenMs << " ms; to the end: " << page.endMs
              << " ms\n";
}

}  // namespace
}  // namespace wm::dostest
