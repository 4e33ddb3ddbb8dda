// What is known before the first change stops the installation while the
// old one still stands: a release name that cannot be replaced, and a drive
// whose free clusters do not hold the files at their peak.
#include <functional>
#include <map>
#include <string>

#include "payload/program_file.h"
#include "screens/support.h"

namespace wm::test {
namespace {

struct FileState {
    std::string bytes;
    uint8_t attr;
    bool operator==(const FileState&) const = default;
};
using Tree = std::map<std::string, FileState>;  // every file and directory below a folder

void Walk(const sim::SimPc& sim, const std::string& dir, Tree& out) {
    for (const std::string& name : sim.ListDir(dir)) {
        const std::string path = dir + "\\" + name;
        out[path] = {sim.FileBytes(path).value_or("<dir>"), sim.Attr(path)};
        if (sim.IsDir(path)) Walk(sim, path, out);
    }
}

Tree TreeOf(const sim::SimPc& sim, const std::string& dir) {
    Tree t;
    Walk(sim, dir, t);
    return t;
}

const std::string kExport = "/c WM EXPORT WENDMOR.AUT >NUL";

// ---- Release names that cannot be replaced ------------------------------------------

TEST(Preflight, AReleaseNameThatCannotBeReplacedStopsBeforeAnyChange) {
    struct Case {
        const char* name;
        bool upgrade;
        std::function<void(sim::SimPc&)> put;
        std::string line;  // "" when the installation goes on and completes
    };
    const std::string readOnly = " is read-only: clear its read-only attribute (ATTRIB -R) and run the installation again";
    const std::string directory = " is a directory: move or rename it and run the installation again";
    const std::string hidden = " is hidden or system: clear it with ATTRIB -H -S and run the installation again";
    const Case cases[] = {
        {"read-only WM.EXE on an upgrade", true,
         [](sim::SimPc& s) { s.PutFile("C:\\WM\\WM.EXE", "old program", kAttrReadOnly | kAttrArchive); },
         "WM.EXE" + readOnly},
        {"read-only WMUTIL.EXE on an upgrade: its plain delete would fail", true,
         [](sim::SimPc& s) { s.PutFile("C:\\WM\\WMUTIL.EXE", "old", kAttrReadOnly); }, "WMUTIL.EXE" + readOnly},
        {"read-only release name on a new installation", false,
         [](sim::SimPc& s) { s.PutFile("C:\\WM\\WMHELP.IDX", "the user's", kAttrReadOnly); },
         "WMHELP.IDX" + readOnly},
        {"directory under a release name, new installation", false,
         [](sim::SimPc& s) { s.MakeDirs("C:\\WM\\MCFILES.ZIP"); }, "MCFILES.ZIP" + directory},
        {"directory under a release name, upgrade", true, [](sim::SimPc& s) { s.MakeDirs("C:\\WM\\X00.EXE"); },
         "X00.EXE" + directory},
        // The clean-up clears and deletes every match of its patterns first.
        {"read-only WM03.160 on an upgrade goes", true,
         [](sim::SimPc& s) { s.PutFile("C:\\WM\\WM03.160", "old", kAttrReadOnly); }, ""},
        {"read-only file of another name stays and does not stop", true,
         [](sim::SimPc& s) { s.PutFile("C:\\WM\\WMEDIT.EXE", "kept", kAttrReadOnly); }, ""},
        {"read-only WM03.160 on a new installation", false,
         [](sim::SimPc& s) { s.PutFile("C:\\WM\\WM03.160", "old", kAttrReadOnly); }, "WM03.160" + readOnly},
        // Neither the extraction's replacement nor the clean-up's search finds these.
        {"hidden WM01.160 on an upgrade", true,
         [](sim::SimPc& s) { s.PutFile("C:\\WM\\WM01.160", "old", kAttrHidden | kAttrArchive); }, "WM01.160" + hidden},
        {"system X00.EXE on a new installation", false,
         [](sim::SimPc& s) { s.PutFile("C:\\WM\\X00.EXE", "the user's", kAttrSystem); }, "X00.EXE" + hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimPc sim;
        PrepareMachine(sim);
        sim.MakeDirs("C:\\WM");
        if (c.upgrade && !sim.Exists("C:\\WM\\WM.EXE")) sim.PutFile("C:\\WM\\WM.EXE", "old program");
        sim.PutFile("C:\\WM\\WMMAILER.EXE", "old mailer");
        sim.PutFile("C:\\WM\\WENDMOR.INS", "C:\\DISK\r\nC:\\WM\r\n");
        sim.PutFile("C:\\WM\\OLD-CFG.ZIP", "an earlier backup");
        c.put(sim);
        TypeNewInstall(sim, "C:\\WM");
        const Tree before = TreeOf(sim, "C:\\WM");

        const auto result = RunInstallerOn(sim);

        ASSERT_TRUE(result.exited);
        if (c.line.empty()) {
            EXPECT_EQ(result.code, 0);
            EXPECT_TRUE(HasReleaseFiles(sim, "C:\\WM"));
            continue;
        }
        EXPECT_EQ(result.code, 200);
        EXPECT_TRUE(sim.execs.empty());  // no export, no backup
        EXPECT_EQ(TreeOf(sim, "C:\\WM"), before);
        // One console line on a cleared screen, wrapped at 80 columns.
        ScreenModel m;
        m.Put(0, 0, c.line.substr(0, 80), kWhite);
        if (c.line.size() > 80) m.Put(1, 0, c.line.substr(80), kWhite);
        const Shot end = Capture(sim);
        EXPECT_TRUE(SameScreen(end, m));
        EXPECT_EQ(end.cursorRow, c.line.size() > 80 ? 2 : 1);
        EXPECT_EQ(end.cursorShape, 0x0607);
        EXPECT_TRUE(sim.RingKeys().empty());
    }
}

// ---- Whole clusters --------------------------------------------------------------------

constexpr uint64_t kRoomy = 1000;  // free clusters

struct ClusterCase {
    const char* name;
    bool upgrade;
    bool childrenWrite;  // the export and the archiver write their files (two 32 KB clusters each)
    std::function<void(sim::SimPc&)> put;
    uint16_t sectors = 64;  // per cluster: 32 KB
};

struct ClusterRun {
    sim::SimPc::RunResult result;
    uint64_t peak = 0;  // clusters in use beyond those used at start, at the most
    Tree before, after;
    size_t execs = 0;
    Shot end;
};

ClusterRun RunWithFreeClusters(const ClusterCase& c, uint64_t clusters) {
    const uint64_t cluster = c.sectors * 512u;
    sim::SimPc sim;
    PrepareMachine(sim);
    sim.AddDrive('D', clusters * cluster);
    sim.SetGeometry('D', c.sectors, 512);
    sim.AllocateWholeClusters('D');
    sim.MakeDirs("D:\\WM");
    c.put(sim);
    if (c.childrenWrite) {
        sim.onExec = [](sim::SimPc& s, const sim::ExecCall& call) -> int16_t {
            // Two clusters each; a file the test puts takes none of the free space by itself.
            s.PutFile("D:\\WM\\" + std::string(call.tail == kExport ? "WENDMOR.AUT" : "OLD-CFG.ZIP"),
                      std::string(40'000, 'c'));
            s.SetFreeBytes('D', s.FreeBytes('D') - 2 * 32768);
            return 0;
        };
    }
    TypeNewInstall(sim, "D:\\WM");
    ClusterRun run;
    run.before = TreeOf(sim, "D:\\WM");
    uint64_t least = sim.FreeBytes('D');
    sim.onOp = [&least](sim::SimPc& s, sim::Op) { least = std::min(least, s.FreeBytes('D')); };
    run.result = RunInstallerOn(sim);
    sim.onOp = nullptr;
    least = std::min(least, sim.FreeBytes('D'));
    run.peak = (clusters * cluster - least) / cluster;
    run.after = TreeOf(sim, "D:\\WM");
    run.execs = sim.execs.size();
    run.end = Capture(sim);
    EXPECT_TRUE(!run.result.exited || run.result.code != 0 || HasReleaseFiles(sim, "D:\\WM"));
    return run;
}

// The peak a roomy run reaches is what the rule asks: with exactly that many
// free clusters the installation completes (every file whole, so nothing ran
// out), with one fewer it is refused before anything of the old installation
// changes: at F10, or, when the export and the archiver take clusters, at
// the upgrade's re-check.
TEST(Preflight, TheFilesMustFitInWholeClustersAtTheirPeak) {
    const ClusterCase cases[] = {
        {"new installation", false, false, [](sim::SimPc&) {}},
        {"new over bigger files under release names", false, false,
         [](sim::SimPc& s) {
             s.PutFile("D:\\WM\\X00.EXE", std::string(100'000, 'u'));  // 4 clusters, replaced by 1
             s.PutFile("D:\\WM\\WMHELP.TXT", std::string(70'000, 'u'));
             s.PutFile("D:\\WM\\WENDMOR.INS", "D:\\OLD\r\nD:\\WM\r\n");
         }},
        {"upgrade, the clean-up frees clusters first", true, false,
         [](sim::SimPc& s) {
             s.PutFile("D:\\WM\\WM.EXE", std::string(200'000, 'o'));
             s.PutFile("D:\\WM\\WMMAILER.EXE", std::string(90'000, 'o'));
             s.PutFile("D:\\WM\\WM01.150", "old", kAttrReadOnly);
             s.PutFile("D:\\WM\\WM03.160", std::string(33'000, 'o'), kAttrReadOnly);
             s.PutFile("D:\\WM\\WMEDIT.EXE", std::string(50'000, 'k'), kAttrReadOnly);  // stays
             s.PutFile("D:\\WM\\DATA\\MAIL.WMX", std::string(40'000, 'o'));
             s.PutFile("D:\\WM\\OLD-CFG.ZIP", "an earlier backup");
         }},
        {"upgrade whose export and backup take clusters", true, true,
         [](sim::SimPc& s) {
             s.PutFile("D:\\WM\\WM.EXE", std::string(200'000, 'o'));
             s.PutFile("D:\\WM\\WMUTIL.EXE", std::string(40'000, 'o'));
             s.PutFile("D:\\WM\\MCFILES.ZIP", std::string(70'000, 'u'));
         }},
        // Half a kilobyte short is 1k; the byte rule passes on the read-only
        // old editor it counts as freed (it is never deleted).
        {"512-byte clusters", false, false,
         [](sim::SimPc& s) { s.PutFile("D:\\WM\\WMEDIT.EXE", std::string(300'000, 'k'), kAttrReadOnly); }, 1},
    };
    for (const ClusterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = "Insufficient disk space, an additional " + std::to_string((c.sectors * 512 + 1023) / 1024) +
                                 "k is required.";
        const ClusterRun roomy = RunWithFreeClusters(c, kRoomy);
        ASSERT_EQ(roomy.result.code, 0);
        ASSERT_GT(roomy.peak, 1u);

        const ClusterRun exact = RunWithFreeClusters(c, roomy.peak);
        EXPECT_TRUE(exact.result.exited);
        EXPECT_EQ(exact.result.code, 0);
        EXPECT_EQ(exact.peak, roomy.peak);

        const ClusterRun shortRun = RunWithFreeClusters(c, roomy.peak - 1);
        EXPECT_TRUE(shortRun.result.exited);
        EXPECT_EQ(shortRun.result.code, 200);
        if (c.childrenWrite) {
            // At the re-check: after the export and the backup, nothing deleted.
            EXPECT_EQ(shortRun.execs, 2u);
            EXPECT_TRUE(CellsAre(shortRun.end, 0, 0, line, kWhite));
            EXPECT_EQ(shortRun.end.Row(5).substr(5, 47), "The software is being upgraded to version 3000.");
            Tree expected = shortRun.before;
            for (const char* made : {"D:\\WM\\WENDMOR.AUT", "D:\\WM\\OLD-CFG.ZIP"})
                expected[made] = {std::string(40'000, 'c'), kAttrArchive};
            EXPECT_EQ(shortRun.after, expected);
        } else {
            EXPECT_EQ(shortRun.execs, 0u);
            ScreenModel m;
            m.Put(0, 0, line, kWhite);
            EXPECT_TRUE(SameScreen(shortRun.end, m));
            EXPECT_EQ(shortRun.after, shortRun.before);
        }
    }
}

}  // namespace
}  // namespace wm::test
