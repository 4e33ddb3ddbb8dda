// Find-first and find-next on the simulated PC: DOS's 8.3 wildcard fields,
// the search attribute, the order of matches and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simpc/sim_pc.h"

namespace wm::sim {
namespace {

// Every name a search reports, in order, or "error N" when find-first fails.
std::vector<std::string> Search(SimPc& sim, const char* pattern, uint8_t attr) {
    FindData dta{};
    std::vector<std::string> names;
    int16_t r = sim.DosFindFirst(pattern, attr, dta);
    if (r < 0) return {"error " + std::to_string(-r)};
    while (r == 0) {
        names.push_back(dta.name);
        r = sim.DosFindNext(dta);
    }
    EXPECT_EQ(r, -kErrNoMoreFiles) << pattern;
    return names;
}

using Names = std::vector<std::string>;

TEST(Find, WildcardsFollowTheFields) {
    SimPc sim;
    for (const char* name : {"WM01.160", "WM01A.1", "WM02.160", "WM.EXE", "WMA.EXE", "WM", "WM3000A3.ZIP",
                             "NODELIST.AUT", "WMNL.AUT", "README"}) {
        sim.PutFile(std::string("C:\\WM\\") + name, "x");
    }
    sim.PutFile("C:\\WM\\DATA\\X.WM", "x");
    sim.PutFile("C:\\WM\\DATA\\X.WMA", "x");
    sim.PutFile("C:\\WM\\DATA\\X.W", "x");
    sim.SetCurrentDir("C:\\WM");
    struct Case {
        const char* pattern;
        Names found;
    } cases[] = {
        {"WM01*.1*", {"WM01.160", "WM01A.1"}},
        {"*.AUT", {"NODELIST.AUT", "WMNL.AUT"}},
        {"DATA\\*.WM?", {"X.WM", "X.WMA"}},
        {"WM?.EXE", {"WM.EXE", "WMA.EXE"}},  // "?" matches the blank padding
        {"WM.EXE", {"WM.EXE"}},
        {"wm.exe", {"WM.EXE"}},
        {"*", {"README", "WM"}},  // no dot: a blank extension only
        {"*.", {"README", "WM"}},
        {"W*.*", {"WM", "WM.EXE", "WM01.160", "WM01A.1", "WM02.160", "WM3000A3.ZIP", "WMA.EXE", "WMNL.AUT"}},
        {"WM*X.ZIP", {"WM3000A3.ZIP"}},         // after "*" the rest of the field is ignored
        {"WM3000A3XYZ.ZIPPED", {"WM3000A3.ZIP"}},  // cut to 8.3 like a name
        {"????.???", {"WM", "WM.EXE", "WM01.160", "WM02.160", "WMA.EXE", "WMNL.AUT"}},
        {"NOPE.*", {"error 18"}},
        {"C:\\NOPE\\*.*", {"error 3"}},
        {"C:\\WM\\*\\*.*", {"error 3"}},  // wildcards only in the last component
        {"C:\\WM\\", {"error 3"}},
        {"Q:\\*.*", {"error 3"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Search(sim, c.pattern, kAttrArchive), c.found) << c.pattern;
}

TEST(Find, TheSearchAttributeAdmitsHiddenSystemAndDirectories) {
    SimPc sim;
    sim.PutFile("C:\\D\\PLAIN", "", 0);
    sim.PutFile("C:\\D\\RO", "", kAttrReadOnly);
    sim.PutFile("C:\\D\\ARC", "", kAttrArchive);
    sim.PutFile("C:\\D\\HID", "", kAttrHidden);
    sim.PutFile("C:\\D\\SYS", "", kAttrSystem);
    sim.PutFile("C:\\D\\HIDSYS", "", kAttrHidden | kAttrSystem);
    sim.MakeDirs("C:\\D\\SUB");
    struct Case {
        uint8_t attr;
        Names found;
    } cases[] = {
        {0, {"ARC", "PLAIN", "RO"}},
        {kAttrArchive, {"ARC", "PLAIN", "RO"}},
        {kAttrReadOnly, {"ARC", "PLAIN", "RO"}},
        {kAttrHidden, {"ARC", "HID", "PLAIN", "RO"}},
        {kAttrSystem, {"ARC", "PLAIN", "RO", "SYS"}},
        {kAttrHidden | kAttrSystem, {"ARC", "HID", "HIDSYS", "PLAIN", "RO", "SYS"}},
        {kAttrDirectory, {".", "..", "ARC", "PLAIN", "RO", "SUB"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Search(sim, "C:\\D\\*", c.attr), c.found) << int(c.attr);
    // The root has no "." and "..".
    EXPECT_EQ(Search(sim, "C:\\*.*", kAttrDirectory), Names{"D"});
}

TEST(Find, ReportsTheEntry) {
    SimPc sim;
    sim.PutFile("C:\\wm3000a3.zip", std::string(70000, 'z'), kAttrArchive | kAttrReadOnly, 0x2052, 0x43C0);
    sim.MakeDirs("C:\\SUB");
    FindData dta{};
    ASSERT_EQ(sim.DosFindFirst("C:\\WM3000A3.ZIP", kAttrArchive, dta), 0);
    EXPECT_STREQ(dta.name, "WM3000A3.ZIP");
    EXPECT_EQ(dta.size, 70000u);
    EXPECT_EQ(dta.attr, kAttrArchive | kAttrReadOnly);
    EXPECT_EQ(dta.date, 0x2052);
    EXPECT_EQ(dta.time, 0x43C0);
    EXPECT_EQ(sim.DosFindNext(dta), -kErrNoMoreFiles);
    EXPECT_EQ(sim.DosFindNext(dta), -kErrNoMoreFiles);
    ASSERT_EQ(sim.DosFindFirst("C:\\SUB", kAttrDirectory, dta), 0);
    EXPECT_STREQ(dta.name, "SUB");
    EXPECT_EQ(dta.attr, kAttrDirectory);
    EXPECT_EQ(dta.size, 0u);
    FindData stranger{};
    EXPECT_EQ(sim.DosFindNext(stranger), -kErrNoMoreFiles);  // no search of this machine
}

TEST(Find, SearchesAreIndependentAndLive) {
    SimPc sim;
    for (const char* name : {"A.OLD", "B.OLD", "C.OLD", "D.OLD"}) sim.PutFile(std::string("C:\\") + name, "x");
    FindData one{}, two{};
    ASSERT_EQ(sim.DosFindFirst("C:\\*.OLD", 0, one), 0);
    ASSERT_EQ(sim.DosFindFirst("C:\\*.OLD", 0, two), 0);
    EXPECT_EQ(sim.DosFindNext(two), 0);
    EXPECT_STREQ(two.name, "B.OLD");
    // Deleting while searching, as a clean-up loop does: the current entry and
    // one not yet reached go; the search goes on past them.
    EXPECT_EQ(sim.DosDelete("C:\\A.OLD"), 0);
    EXPECT_EQ(sim.DosDelete("C:\\C.OLD"), 0);
    EXPECT_EQ(sim.DosFindNext(one), 0);
    EXPECT_STREQ(one.name, "B.OLD");
    EXPECT_EQ(sim.DosFindNext(one), 0);
    EXPECT_STREQ(one.name, "D.OLD");
    EXPECT_EQ(sim.DosFindNext(two), 0);
    EXPECT_STREQ(two.name, "D.OLD");
}

}  // namespace
}  // namespace wm::sim
