// DOS's rules for read-only files, directories and handles, the same on the
// host PC and the simulated PC: the same calls run on each, through the PC
// interface the installer uses. As on DOS, a read-only file may be read and
// renamed (keeping its attribute), not written, created over or deleted; a
// directory is no file to any of these, and a search finds it only when
// asked for directories.
#include "hostpc_dos/fixture.h"
#include "simpc/sim_pc.h"

namespace wm::test {
namespace {

struct Case {
    const char* what;
    std::function<int32_t(wm::Pc&)> call;
    int32_t result;  // a handle (5) or 0, or -DOS error
};

const Case kCases[] = {
    {"open a read-only file to read", [](wm::Pc& pc) { return pc.DosOpen("RO.TXT", kOpenRead); }, 5},
    {"open a read-only file to write", [](wm::Pc& pc) { return pc.DosOpen("RO.TXT", kOpenWrite); }, -5},
    {"open a read-only file to read and write", [](wm::Pc& pc) { return pc.DosOpen("RO.TXT", kOpenReadWrite); }, -5},
    {"create over a read-only file", [](wm::Pc& pc) { return pc.DosCreate("RO.TXT", 0); }, -5},
    {"delete a read-only file", [](wm::Pc& pc) { return pc.DosDelete("RO.TXT"); }, -5},
    {"open a directory", [](wm::Pc& pc) { return pc.DosOpen("DIR", kOpenRead); }, -5},
    {"create over a directory", [](wm::Pc& pc) { return pc.DosCreate("DIR", 0); }, -5},
    {"delete a directory", [](wm::Pc& pc) { return pc.DosDelete("DIR"); }, -5},
    {"rename a directory", [](wm::Pc& pc) { return pc.DosRename("DIR", "DIR2"); }, -5},
    {"set the volume attribute", [](wm::Pc& pc) { return pc.DosSetAttr("RO.TXT", kAttrVolume); }, -5},
    {"search without the directory attribute", [](wm::Pc& pc) {
         wm::FindData dta;
         return pc.DosFindFirst("D*.*", 0, dta);
     }, -18},
    {"search with the directory attribute", [](wm::Pc& pc) {
         wm::FindData dta;
         const int16_t e = pc.DosFindFirst("D*.*", kAttrDirectory, dta);
         return e != 0 ? e : dta.attr;
     }, kAttrDirectory},
    {"rename a read-only file", [](wm::Pc& pc) { return pc.DosRename("RO.TXT", "NEW.TXT"); }, 0},
    {"the renamed file keeps read-only", [](wm::Pc& pc) { return pc.DosGetAttr("NEW.TXT") & kAttrReadOnly; },
     kAttrReadOnly},
    {"the old name is gone", [](wm::Pc& pc) { return pc.DosGetAttr("RO.TXT"); }, -2},
    {"the renamed file reads as before", [](wm::Pc& pc) {
         const int16_t h = pc.DosOpen("NEW.TXT", kOpenRead);
         char buf[8] = {};
         const int32_t n = h < 0 ? h : pc.DosRead(h, sizeof buf, buf);
         if (h >= 0) pc.DosClose(h);
         return n == 4 && std::string(buf, 4) == "kept" ? 0 : -1;
     }, 0},
};

// Runs the table in order; each call's handle is closed before the next.
void RunCases(wm::Pc& pc, const char* machine) {
    for (const Case& c : kCases) {
        const int32_t got = c.call(pc);
        EXPECT_EQ(got, c.result) << machine << ": " << c.what;
        if (c.result == 5 && got == 5) pc.DosClose(5);
    }
}

using DosRulesTest = HostDosTest;

TEST_F(DosRulesTest, ReadOnlyFilesAndDirectoriesAreTheSameOnBothPcs) {
    Put("RO.TXT", "kept", 0444);
    MakeDir("DIR");
    Start();
    RunCases(pc_, "host");
    EXPECT_EQ(Bytes("NEW.TXT"), "kept");

    sim::SimPc sim;
    sim.PutFile("C:\\RO.TXT", "kept", kAttrReadOnly);
    sim.MakeDirs("C:\\DIR");
    sim.SetCurrentDir("C:\\");
    RunCases(sim, "simulated");
    EXPECT_EQ(sim.FileBytes("C:\\NEW.TXT"), "kept");
}

// Files get handles 5 to 19, the lowest free one first; then error 4.
void OpenAll(wm::Pc& pc, const char* machine) {
    for (int16_t h = 5; h < 20; ++h) EXPECT_EQ(pc.DosOpen("RO.TXT", kOpenRead), h) << machine;
    EXPECT_EQ(pc.DosOpen("RO.TXT", kOpenRead), -4) << machine;
    EXPECT_EQ(pc.DosCreate("NEW.TXT", 0), -4) << machine;
    EXPECT_EQ(pc.DosClose(9), 0) << machine;
    EXPECT_EQ(pc.DosClose(9), -6) << machine;
    EXPECT_EQ(pc.DosClose(4), -6) << machine << ": a standard device is not the PC's to close";
    EXPECT_EQ(pc.DosOpen("RO.TXT", kOpenRead), 9) << machine;
}

TEST_F(DosRulesTest, HandlesAreNumberedAndLimitedTheSameOnBothPcs) {
    Put("RO.TXT", "kept", 0444);
    Start();
    OpenAll(pc_, "host");

    sim::SimPc sim;
    sim.PutFile("C:\\RO.TXT", "kept", kAttrReadOnly);
    sim.SetCurrentDir("C:\\");
    OpenAll(sim, "simulated");
}

// Paths as DOS takes them apart, from D:\DIR as the current directory: a
// drive letter, either separator, any case, "." and "..", never above the
// root; a doubled or trailing separator, an absent drive or a missing
// directory is error 3, a missing last name error 2.
struct PathCase {
    const char* path;
    int16_t opened;  // 5, or -DOS error
};

const PathCase kPathCases[] = {
    {"IN.TXT", 5},
    {"d:in.txt", 5},
    {"..\\RO.TXT", 5},
    {"../dir/./IN.TXT", 5},
    {"D:\\DIR\\..\\DIR\\IN.TXT", 5},
    {"C:IN.TXT", -2},  // C:'s own current directory
    {"\\RO.TXT", 5},
    {"\\..\\RO.TXT", -3},
    {"..\\..\\RO.TXT", -3},
    {"IN.TXT\\", -3},
    {"\\DIR\\\\IN.TXT", -3},
    {"RO.TXT\\X", -3},
    {"NOPE\\IN.TXT", -3},
    {"Q:\\RO.TXT", -3},
    {"1:\\RO.TXT", -3},
    {"NOPE.TXT", -2},
    {"\\DIR\\NOPE.TXT", -2},
};

void OpenPaths(wm::Pc& pc, const char* machine) {
    EXPECT_EQ(pc.DosSelectDrive(3), 26) << machine;
    EXPECT_EQ(pc.DosSelectDrive(16), 26) << machine << ": Q: is absent";
    ASSERT_EQ(pc.DosCurrentDrive(), 3) << machine << ": an absent drive is not selected";
    ASSERT_EQ(pc.DosChangeDir("D:DIR"), 0) << machine;
    for (const PathCase& c : kPathCases) {
        const int16_t h = pc.DosOpen(c.path, kOpenRead);
        EXPECT_EQ(h, c.opened) << machine << ": " << c.path;
        if (h >= 0) pc.DosClose(h);
    }
    // A wildcard is no name: not there to a call that looks, a bad path to one that makes.
    EXPECT_EQ(pc.DosOpen("IN.*", kOpenRead), -2) << machine;
    EXPECT_EQ(pc.DosGetAttr("?N.TXT"), -2) << machine;
    EXPECT_EQ(pc.DosCreate("NEW*.TXT", 0), -3) << machine;
    EXPECT_EQ(pc.DosMakeDir("NEW?"), -3) << machine;
    EXPECT_EQ(pc.DosOpen("\\D*R\\IN.TXT", kOpenRead), -3) << machine;
    EXPECT_EQ(pc.DosCreate("NOPE\\NEW.TXT", 0), -3) << machine;
    EXPECT_EQ(pc.DosOpen(std::string(256, 'A').c_str(), kOpenRead), -3) << machine << ": longer than any DOS path";
    // A drive's root is no entry to a call on a name; a directory is no file.
    EXPECT_EQ(pc.DosOpen("\\", kOpenRead), -3) << machine;
    EXPECT_EQ(pc.DosCreate("D:\\", 0), -3) << machine;
    EXPECT_EQ(pc.DosMakeDir("\\"), -3) << machine;
    EXPECT_EQ(pc.DosGetAttr("D:\\."), -3) << machine;
    EXPECT_EQ(pc.DosOpen(".", kOpenRead), -5) << machine;
    EXPECT_EQ(pc.DosChangeDir("DIR\\"), -3) << machine << ": a trailing separator";
    EXPECT_EQ(pc.DosChangeDir(".."), 0) << machine;
    EXPECT_EQ(pc.DosChangeDir(".."), -3) << machine << ": above the root";
    EXPECT_EQ(pc.DosOpen("DIR/IN.TXT", kOpenRead), 5) << machine << ": back at the root";
}

TEST_F(DosRulesTest, PathsResolveTheSameOnBothPcs) {
    Put("RO.TXT", "kept", 0444);
    MakeDir("DIR");
    Put("DIR/IN.TXT", "in", 0644);
    Env("WM_DRIVE_D", dir_);
    Start();
    OpenPaths(pc_, "host");

    sim::SimPc sim;
    sim.AddDrive('D');
    sim.PutFile("D:\\RO.TXT", "kept", kAttrReadOnly);
    sim.PutFile("D:\\DIR\\IN.TXT", "in", 0);
    OpenPaths(sim, "simulated");
}

// A search lists a subdirectory's dots first, then its entries by DOS name,
// whatever order they were made in.
std::vector<std::string> ListAll(wm::Pc& pc, const char* pattern) {
    std::vector<std::string> names;
    wm::FindData dta;
    for (int16_t e = pc.DosFindFirst(pattern, kAttrDirectory, dta); e == 0; e = pc.DosFindNext(dta))
        names.emplace_back(dta.name);
    return names;
}

TEST_F(DosRulesTest, SearchesListInTheSameOrderOnBothPcs) {
    const std::vector<std::string> made = {"zed.txt", "SUB", "b.c", "A1", "A"};
    for (const std::string& name : made) name == "SUB" ? MakeDir("DIR/" + name) : Put("DIR/" + name, "x");
    Env("WM_DRIVE_D", dir_);
    Start();
    sim::SimPc sim;
    sim.AddDrive('D');
    for (const std::string& name : made) {
        const std::string dos = "D:\\DIR\\" + name;
        name == "SUB" ? sim.MakeDirs(dos) : sim.PutFile(dos, "x", 0);
    }
    const std::vector<std::string> order = {".", "..", "A", "A1", "B.C", "SUB", "ZED.TXT"};
    const std::vector<std::string> root = {"DIR"};  // no dots in a root
    for (wm::Pc* pc : {static_cast<wm::Pc*>(&pc_), static_cast<wm::Pc*>(&sim)}) {
        const char* machine = pc == &pc_ ? "host" : "simulated";
        EXPECT_EQ(ListAll(*pc, "D:\\DIR\\*.*"), order) << machine;
        EXPECT_EQ(ListAll(*pc, "D:\\*.*"), root) << machine;
    }
}

}  // namespace
}  // namespace wm::test
