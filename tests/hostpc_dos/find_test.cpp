// Directory searches on the host: DOS 8.3 wildcard rules, host names that
// are no 8.3 name, exact names of any form, directories only when asked for,
// a stable order by name, and what each match reports.
#include "hostpc_dos/fixture.h"

namespace wm::test {
namespace {

class HostFindTest : public HostDosTest {
protected:
    // Every name a search returns, in order, or "error N" for a failing start.
    std::vector<std::string> Search(const std::string& pattern, uint8_t attr = wm::kAttrArchive) {
        std::vector<std::string> names;
        wm::FindData dta;
        int16_t e = pc_.DosFindFirst(pattern.c_str(), attr, dta);
        if (e != 0) return {"error " + std::to_string(-e)};
        do {
            names.emplace_back(dta.name);
        } while (pc_.DosFindNext(dta) == 0);
        return names;
    }
};

TEST_F(HostFindTest, WildcardsFollowTheDosFieldsAndSkipNamesThatAreNoDosNames) {
    for (const char* name : {"WM01.160", "WM01A.123", "wm011.1x", "WM010.200", "WM02.160", "WM01.TXT", "WM01",
                             "WM01 long name.160", "WM01toolongname.160", "wm01.1600", "A.B.AUT", ".hidden.aut",
                             "NODELIST.AUT", "WMNL.aut", "Caf\xc3\xa9.AUT", "nodelist.aut.old", "DATA/X.WM1",
                             "DATA/y.wmz", "DATA/Z.WM", "DATA/W.WMXX", "DATA/V.WMA.BAK", "X.WM1"}) {
        Put(name, name);
    }
    MakeDir("DIR01.100");
    Start();
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"WM01*.1*", {"WM01.160", "WM011.1X", "WM01A.123"}},
        {"*.AUT", {"NODELIST.AUT", "WMNL.AUT"}},
        {"DATA\\*.WM?", {"X.WM1", "Y.WMZ", "Z.WM"}},  // "?" matches the padding too
        {"data/*.wm?", {"X.WM1", "Y.WMZ", "Z.WM"}},
        {"????.160", {"WM01.160", "WM02.160"}},
        {"WM0?.*", {"WM01", "WM01.160", "WM01.TXT", "WM02.160"}},
        {"*", {"WM01"}},  // "*" is the name field only: files without extension
        {"WM01.T", {"error 18"}},
        {"WM01*.1*EXTRA", {"WM01.160", "WM011.1X", "WM01A.123"}},  // past its field, a pattern is cut
        {"NOFOLDER\\*.*", {"error 3"}},
    };
    for (const auto& [pattern, names] : cases) EXPECT_EQ(Search(pattern), names) << pattern;
}

TEST_F(HostFindTest, AnExactNameMatchesWhateverItsForm) {
    Put("wminstall", "program");
    Put("my installer.bin", "program");
    Put("WM01.160", "x");
    Put("nodelist.aut", "x");
    Start();
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"WMINSTALL", {"wminstall"}},
        {"My Installer.BIN", {"my installer"}},  // its host spelling, cut to 12
        {"wm01.160", {"WM01.160"}},              // an 8.3 name as DOS spells it
        {"NODELIST.AUT", {"NODELIST.AUT"}},
        {"NOTHERE.AUT", {"error 18"}},
    };
    for (const auto& [pattern, names] : cases) EXPECT_EQ(Search(pattern), names) << pattern;
}

TEST_F(HostFindTest, DirectoriesComeBackOnlyWhenAskedFor) {
    Put("SUB/FILE.TXT", "f");
    MakeDir("SUB/INNER.TXT");
    MakeDir("TOP");
    Start();
    EXPECT_EQ(Search("SUB\\*.*"), (std::vector<std::string>{"FILE.TXT"}));
    EXPECT_EQ(Search("SUB\\*.*", wm::kAttrDirectory), (std::vector<std::string>{".", "..", "FILE.TXT", "INNER.TXT"}));
    EXPECT_EQ(Search("SUB\\INNER.TXT"), (std::vector<std::string>{"error 18"}));
    EXPECT_EQ(Search("SUB\\INNER.TXT", wm::kAttrDirectory), (std::vector<std::string>{"INNER.TXT"}));
    // A drive's root has no dots.
    Env("WM_DRIVE_D", dir_);
    Start();
    EXPECT_EQ(Search("D:\\*.*", wm::kAttrDirectory), (std::vector<std::string>{"SUB", "TOP"}));
}

TEST_F(HostFindTest, EachMatchReportsItsAttributesAndSize) {
    Put("RO.DAT", "12345", 0444);
    Put("RW.DAT", "1234567890");
    MakeDir("SUB.DAT");
    Start();
    struct Expected {
        const char* name;
        uint8_t attr;
        uint32_t size;
    };
    const Expected expected[] = {
        {"RO.DAT", wm::kAttrArchive | wm::kAttrReadOnly, 5},
        {"RW.DAT", wm::kAttrArchive, 10},
        {"SUB.DAT", wm::kAttrDirectory, 0},
    };
    wm::FindData dta;
    ASSERT_EQ(pc_.DosFindFirst("*.DAT", wm::kAttrDirectory, dta), 0);
    for (const auto& e : expected) {
        EXPECT_STREQ(dta.name, e.name);
        EXPECT_EQ(dta.attr, e.attr) << e.name;
        EXPECT_EQ(dta.size, e.size) << e.name;
        EXPECT_EQ(pc_.DosFindNext(dta), &e == &expected[2] ? -18 : 0);
    }
    EXPECT_EQ(pc_.DosFindNext(dta), -18) << "an ended search stays ended";
}

TEST_F(HostFindTest, NamesThatDifferOnlyInCaseAreOneDosName) {
    Put("dup.txt", "lower");
    Put("DUP.TXT", "upper");
    Put("other.txt", "lower");
    Put("Other.txt", "mixed");
    Start();
    EXPECT_EQ(Search("*.TXT"), (std::vector<std::string>{"DUP.TXT", "OTHER.TXT"}));
    // The name found opens the file the search stood for.
    EXPECT_EQ(ReadThroughDos("DUP.TXT"), "upper");
    EXPECT_EQ(ReadThroughDos("OTHER.TXT"), "mixed");
}

// The installer deletes each match before it asks for the next one.
TEST_F(HostFindTest, ASearchGoesOnInOrderWhileItsMatchesAreDeleted) {
    for (const char* name : {"WM03.110", "wm03b.120", "WM03C.130", "WM03.TXT"}) Put(name, name);
    Start();
    std::vector<std::string> deleted;
    wm::FindData dta;
    ASSERT_EQ(pc_.DosFindFirst("WM03*.1*", wm::kAttrArchive | wm::kAttrReadOnly, dta), 0);
    do {
        deleted.emplace_back(dta.name);
        EXPECT_EQ(pc_.DosDelete(dta.name), 0) << dta.name;
        if (deleted.size() == 1) {
            Put("WM03.100", "made meanwhile, before the search's place: not returned");
            Put("WM03B.115", "made meanwhile, after it: returned");
        }
    } while (pc_.DosFindNext(dta) == 0);
    EXPECT_EQ(deleted, (std::vector<std::string>{"WM03.110", "WM03B.115", "WM03B.120", "WM03C.130"}));
    EXPECT_EQ(List(), (std::vector<std::string>{"WM03.100", "WM03.TXT"}));
}

TEST_F(HostFindTest, TwoSearchesGoOnSideBySide) {
    for (const char* name : {"A1.X", "A2.X", "B1.Y", "B2.Y"}) Put(name, name);
    Start();
    wm::FindData x, y;
    ASSERT_EQ(pc_.DosFindFirst("*.X", 0, x), 0);
    ASSERT_EQ(pc_.DosFindFirst("*.Y", 0, y), 0);
    EXPECT_STREQ(x.name, "A1.X");
    EXPECT_STREQ(y.name, "B1.Y");
    ASSERT_EQ(pc_.DosFindNext(x), 0);
    ASSERT_EQ(pc_.DosFindNext(y), 0);
    EXPECT_STREQ(x.name, "A2.X");
    EXPECT_STREQ(y.name, "B2.Y");
    wm::FindData never = {};
    EXPECT_EQ(pc_.DosFindNext(never), -18) << "a DTA no search filled";
}

}  // namespace
}  // namespace wm::test
