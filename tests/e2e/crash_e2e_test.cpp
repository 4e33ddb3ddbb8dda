// The host installer killed at every rename of an upgrade (strace's fault
// injection), each time followed by one clean run; and the backup beside
// links that point elsewhere. Scripted runs: keys from a file, no terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/shell.h"
#include "harness/paths.h"
#include "payload/program_file.h"
#include "support/pty_session.h"

namespace wm::test {
namespace {

namespace fs = std::filesystem;

std::string Entry(int k) {
    return "release file " + std::to_string(k) + " (" + EntryNames[k - 1] + ")\r\n" + std::string(size_t(100 * k), char(k));
}

const std::string kSettings = "D:\\DISK\r\nD:\\WM\r\n";
constexpr const char kExporter[] = "#!/bin/sh\n[ \"$1\" = EXPORT ] && echo exported configuration > \"$2\"\n";

class Stopped : public ::testing::Test {
protected:
    void SetUp() override {
        root = MakeTempDir("stopped");
        disk = fs::path(root) / "DISK";
        target = fs::path(root) / "WM";
        std::string packed;
        ASSERT_EQ(PackRelease(root, Entry, &packed), 0) << packed;
        Write(fs::path(root) / "keys.txt",
              std::string(" agree\r") + std::string(keys::kEscNow) + "D:\\WM" + std::string(keys::kF10));
    }

    static void Expect0(const std::string& command) {
        int status = -1;
        const std::string out = Output(command, &status);
        ASSERT_EQ(status, 0) << command << "\n" << out;
    }

    // An earlier installation: its program (which exports the configuration),
    // release files the upgrade replaces (set aside one by one, the pairs
    // that share a set-aside name among them), the settings in both folders,
    // a dial script and an earlier backup that is a real archive.
    void PutOldInstallation() {
        fs::create_directories(target);
        for (const char* name : {"WM-USA.TXT", "MCFILES.ZIP", "MCFILES.LST", "WMHELP.TXT", "WMHELP.IDX"})
            Write(target / name, std::string("old ") + name);
        Write(target / "WENDMOR.INS", "D:\\ELSEWHERE\r\nD:\\WM\r\n");
        Write(disk / "WENDMOR.INS", kSettings);
        Write(target / "WM.EXE", kExporter);
        fs::permissions(target / "WM.EXE", fs::perms::owner_all);
        Write(target / "SETUP.DSI", "dial script");
        Write(target / "WENDMOR.AUT", "old configuration\n");
        Write(fs::path(root) / "EARLIER.AUT", "earlier configuration");
        Expect0("cd " + Quoted(root) + " && zip -qX " + Quoted((target / "OLD-CFG.ZIP").string()) + " EARLIER.AUT");
        earlierBackup = Read(target / "OLD-CFG.ZIP");
    }

    // The installer from the starting folder with the keys, under a prefix
    // (strace); its wait status.
    int RunInstaller(const std::string& prefix = "") const {
        const std::string command = "cd " + Quoted(disk.string()) + " && WM_DRIVE_D=" + Quoted(root) + " " + prefix +
                                    " ./WM3000A3.EXE < " + Quoted(root + "/keys.txt") + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }

    // Temporary and set-aside names (*.$$?) left in either folder.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const fs::path& dir : {disk, target}) {
            for (const auto& e : fs::directory_iterator(dir)) {
                const std::string name = e.path().filename().string();
                if (name.size() > 4 && name.substr(name.size() - 4, 3) == ".$$")
                    found.push_back(e.path().string());
            }
        }
        return found;
    }

    std::string Listing(const fs::path& zip) const {
        int status = -1;
        const std::string out = Output("unzip -Z1 " + Quoted(zip.string()) + " 2>&1", &status);
        return status == 0 ? out : "<not an archive> " + out;
    }

    std::string root;
    fs::path disk, target;
    std::string earlierBackup;
};

// Rename calls of a whole upgrade (the installer's and the archiver's).
int CountRenames(const std::string& log) {
    int n = 0;
    for (size_t at = log.find("rename("); at != std::string::npos; at = log.find("rename(", at + 1)) ++n;
    return n;
}

// Killed at the Nth rename for every N up to the last of a clean upgrade,
// then run once more: the settings, the backup and the eighteen files are
// whole every time, and nothing of ours is left. A kill before the old
// program is cleared leaves an upgrade for the rerun; after it, a new
// installation, which leaves the backup as it stands.
TEST_F(Stopped, AKillAtAnyRenameIsPutRightByTheNextRun) {
    if (std::system("command -v strace >/dev/null") != 0 ||
        std::system("strace -qq -o /dev/null -e trace=none true 2>/dev/null") != 0) {
        if (const char* ci = std::getenv("CI"); ci != nullptr && std::string(ci) == "true")
            FAIL() << "strace is needed (scripts/deps.sh test) and must be allowed to trace";
        GTEST_SKIP() << "strace is missing or may not trace here";
    }
    PutOldInstallation();
    const fs::path start = MakeTempDir("stopped-start");  // the two folders as they start, kept
    fs::copy(disk, start / "DISK", fs::copy_options::recursive);
    fs::copy(target, start / "WM", fs::copy_options::recursive);

    const std::string log = root + "/trace.log";
    const int traced = RunInstaller("strace -f -qq -o " + Quoted(log) + " -e trace=rename");
    ASSERT_TRUE(WIFEXITED(traced) && WEXITSTATUS(traced) == 0) << traced;
    const int renames = CountRenames(Read(log));
    ASSERT_GE(renames, kEntryCount + 2) << Read(log);

    int killed = 0;
    for (int n = 1; n <= renames; ++n) {
        SCOPED_TRACE("killed at rename " + std::to_string(n));
        fs::remove_all(disk);
        fs::remove_all(target);
        fs::copy(start / "DISK", disk, fs::copy_options::recursive);
        fs::copy(start / "WM", target, fs::copy_options::recursive);
        const int stopped =
            RunInstaller("strace -f -qq -o /dev/null -e trace=rename -e inject=rename:signal=KILL:when=" +
                         std::to_string(n));
        killed += !(WIFEXITED(stopped) && WEXITSTATUS(stopped) == 0);
        const int rerun = RunInstaller();
        ASSERT_TRUE(WIFEXITED(rerun)) << rerun;
        EXPECT_EQ(WEXITSTATUS(rerun), 0);

        for (int k = 1; k <= kEntryCount; ++k) EXPECT_EQ(Read(target / EntryNames[k - 1]), Entry(k)) << EntryNames[k - 1];
        EXPECT_EQ(Read(disk / "WENDMOR.INS"), kSettings);
        EXPECT_EQ(Read(target / "WENDMOR.INS"), kSettings);
        const std::string backup = Read(target / "OLD-CFG.ZIP");
        if (backup != earlierBackup) {
            const std::string names = Listing(target / "OLD-CFG.ZIP");
            EXPECT_NE(names.find("SETUP.DSI"), std::string::npos) << names;
            EXPECT_NE(names.find("WENDMOR.AUT"), std::string::npos) << names;
        }
        const std::string exported = Read(target / "WENDMOR.AUT");
        EXPECT_TRUE(exported == "old configuration\n" || exported == "exported configuration\n") << exported;
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
    std::printf("killed at each of %d renames: %d runs stopped, every one put right by the next run\n", renames,
                killed);
    EXPECT_GT(killed, 0);
}

// Each file is synced before it takes its name, and each folder after its
// renames, before renames elsewhere and before the end (strace -y names
// the file or folder each fsync was given).
TEST_F(Stopped, EveryFileIsOnTheDiskBeforeItsNameAndEveryFolderAfterItsRenames) {
    if (std::system("strace -qq -o /dev/null -e trace=none true 2>/dev/null") != 0) {
        if (const char* ci = std::getenv("CI"); ci != nullptr && std::string(ci) == "true") FAIL() << "strace is needed";
        GTEST_SKIP() << "strace is missing or may not trace here";
    }
    PutOldInstallation();
    const std::string log = root + "/sync.log";
    const int status = RunInstaller("strace -qq -y -o " + Quoted(log) + " -e trace=fsync,rename");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::vector<std::string> synced;  // paths, in order
    std::string waiting;              // a folder with renames not yet synced
    int temporaries = 0;
    std::istringstream lines(Read(log));
    for (std::string line; std::getline(lines, line);) {
        const auto quoted = [&line](size_t from) {
            const size_t a = line.find('"', from), b = line.find('"', a + 1);
            return std::make_pair(line.substr(a + 1, b - a - 1), b);
        };
        if (line.rfind("fsync(", 0) == 0) {
            const size_t a = line.find('<'), b = line.find('>');
            synced.push_back(line.substr(a + 1, b - a - 1));
            if (synced.back() == waiting) waiting.clear();
        } else if (line.rfind("rename(", 0) == 0) {
            const auto [from, end] = quoted(0);
            const std::string to = quoted(end + 1).first;
            const std::string folder = to.substr(0, to.rfind('/'));
            EXPECT_TRUE(waiting.empty() || waiting == folder) << "renames in " << waiting << " not synced before " << line;
            waiting = folder;
            if (from.size() > 4 && from.substr(from.size() - 4) == ".$$$") {
                ++temporaries;
                EXPECT_NE(std::find(synced.begin(), synced.end(), from), synced.end()) << from << " not synced first";
            }
        }
    }
    EXPECT_EQ(waiting, "") << "the last renames' folder is synced at the end";
    EXPECT_EQ(temporaries, kEntryCount + 2);
}

// A link named OLD-CFG.ZIP, pointing nowhere or at someone else's file, is
// set aside like a file in the way: the new backup is a file of its own and
// nothing is written where the link points. A link among the configuration
// files is left out, so a file it points to never lands in the archive.
TEST_F(Stopped, TheBackupNeverGoesThroughALink) {
    for (const bool dangling : {true, false}) {
        SCOPED_TRACE(dangling ? "a dangling link" : "a link to another file");
        fs::remove_all(target);
        fs::remove_all(fs::path(root) / "ELSEWHERE");
        PutOldInstallation();
        const fs::path elsewhere = fs::path(root) / "ELSEWHERE";
        fs::create_directories(elsewhere);
        Write(elsewhere / "SECRET", "the secret");
        if (!dangling) Write(elsewhere / "THEIRS.ZIP", "their file");
        fs::remove(target / "OLD-CFG.ZIP");
        fs::create_symlink(elsewhere / (dangling ? "MADE.ZIP" : "THEIRS.ZIP"), target / "OLD-CFG.ZIP");
        fs::create_symlink(elsewhere / "SECRET", target / "SECRET.AUT");

        const int status = RunInstaller();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);

        EXPECT_FALSE(fs::is_symlink(target / "OLD-CFG.ZIP"));
        const std::string names = Listing(target / "OLD-CFG.ZIP");
        EXPECT_TRUE(names == "SETUP.DSI\nWENDMOR.AUT\n" || names == "WENDMOR.AUT\nSETUP.DSI\n") << names;
        int unzipped = -1;
        EXPECT_EQ(Output("unzip -p " + Quoted((target / "OLD-CFG.ZIP").string()), &unzipped).find("the secret"),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(elsewhere / "MADE.ZIP"));
        if (!dangling) {
            EXPECT_EQ(Read(elsewhere / "THEIRS.ZIP"), "their file");
        }
        EXPECT_EQ(Read(elsewhere / "SECRET"), "the secret");
        EXPECT_TRUE(fs::is_symlink(target / "SECRET.AUT")) << "the user's link stays";
        EXPECT_FALSE(fs::exists(fs::symlink_status(target / "OLD-CFG.$$@")));
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace wm::test
