// End to end on a disk that really fills up: a small tmpfs as drive D:, an
// installation whose space checks pass on an old sparse WMUTIL.EXE, a release
// name whose clusters count as freed though it frees none (a hole only a
// host file system has; a FAT file holds every cluster of its size), and on
// a read-only old WMEDIT.EXE that the byte rule counts as freed but that is
// never deleted, so the disk fills in the middle of the extraction. The run must stop with its line and exit code 200,
// leave no partial file under any name, keep what the user had, and offer
// nothing to start. Mounting needs root: skipped with the reason without it,
// except under CI=true, where it fails (CI runs as root).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/shell.h"
#include "harness/needs.h"
#include "harness/paths.h"
#include "payload/program_file.h"
#include "support/pty_session.h"

namespace wm::test {
namespace {

namespace fs = std::filesystem;

constexpr size_t kDiskBytes = 4u << 20;     // the tmpfs
constexpr size_t kOldEditor = 2560u << 10;  // read-only WMEDIT.EXE on it
constexpr size_t kEntryBytes = 150u << 10;  // each of the eighteen files: 2.6 MiB in all
constexpr size_t kSparseUtil = 3u << 20;    // apparent size of the old WMUTIL.EXE

std::string EntryContent(int k) {
    std::string s = k == 1 ? "#!/bin/sh\necho started\nexit 0\n" : "";
    while (s.size() < kEntryBytes) s += char((s.size() * 31 + size_t(k)) & 0xFF);
    return s;
}

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) WM_CANNOT_RUN_HERE("mounting a tmpfs needs root");
        root = MakeTempDir("full");
        disk = fs::path(root) / "DISK";
        mnt = fs::path(root) / "MNT";
        fs::create_directories(disk);
        fs::create_directories(mnt);
        fs::create_directories(fs::path(root) / "NOBIN");
        ASSERT_EQ(mount("tmpfs", mnt.c_str(), "tmpfs", 0, ("size=" + std::to_string(kDiskBytes)).c_str()), 0)
            << "mount: " << std::strerror(errno);
        mounted = true;
        const fs::path source = fs::path(root) / "SRC";
        fs::create_directories(source);
        for (int k = 1; k <= kEntryCount; ++k) Write(source / EntryNames[k - 1], EntryContent(k));
        int status = -1;
        const std::string out = Output(Quoted(ReleaseTool()) + " pack " + Quoted(InstallerImage()) + " " +
                                           Quoted(source.string()) + " " + Quoted((disk / "WM3000A3.EXE").string()),
                                       &status);
        ASSERT_EQ(status, 0) << out;
        fs::create_directories(mnt / "WM");
        Write(mnt / "WM" / "WMEDIT.EXE", std::string(kOldEditor, 'e'));
        fs::permissions(mnt / "WM" / "WMEDIT.EXE", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        Write(mnt / "WM" / "WMUTIL.EXE", "");
        fs::resize_file(mnt / "WM" / "WMUTIL.EXE", kSparseUtil);
    }
    void TearDown() override {
        if (mounted) umount2(mnt.c_str(), MNT_DETACH);
        if (!root.empty()) fs::remove_all(root);
    }

    // The installer with its keys from a file, drive D: the tmpfs, PATH a
    // folder with no programs (so no zip); its exit status and output.
    std::string Install(int* status) {
        Write(fs::path(root) / "keys.txt",
              std::string(" agree\r") + std::string(keys::kEscNow) + "D:\\WM" + std::string(keys::kF10));
        return Output("cd " + Quoted(disk.string()) + " && PATH=" + Quoted(root + "/NOBIN") + " WM_DRIVE_D=" +
                          Quoted(mnt.string()) + " /usr/bin/setsid ./WM3000A3.EXE < " + Quoted(root + "/keys.txt"),
                      status);
    }

    // Every release name holds nothing or its whole entry; no temporary or
    // set-aside file is left.
    void ExpectNoPartialFile() {
        for (int k = 1; k <= kEntryCount; ++k) {
            const fs::path file = mnt / "WM" / EntryNames[k - 1];
            if (fs::exists(file)) {
                EXPECT_EQ(Read(file), EntryContent(k)) << EntryNames[k - 1] << " is not whole";
            }
        }
        for (const auto& e : fs::directory_iterator(mnt / "WM")) {
            const std::string ext = e.path().extension().string();
            EXPECT_TRUE(ext != ".$$$" && ext != ".$$@") << e.path().filename() << " left behind";
        }
    }

    std::string root;
    fs::path disk, mnt;
    bool mounted = false;
};

TEST_F(FullDisk, ANewInstallationStopsWithItsLineAndCode200) {
    int status = -1;
    const std::string out = Install(&status);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 200) << out;
    EXPECT_NE(out.find("Wendmoor installation failed: "), std::string::npos) << out;
    EXPECT_NE(out.find(" could not be written, disk full."), std::string::npos) << out;
    EXPECT_EQ(out.find("To start Wendmoor"), std::string::npos) << out;
    ExpectNoPartialFile();
    EXPECT_EQ(Read(mnt / "WM" / "WMEDIT.EXE"), std::string(kOldEditor, 'e'));
    // Some entries were complete before the disk filled, the rest missing.
    EXPECT_EQ(Read(mnt / "WM" / "WM.EXE"), EntryContent(1));
    EXPECT_FALSE(fs::exists(mnt / "WM" / EntryNames[kEntryCount - 1]));
}

TEST_F(FullDisk, AnUpgradeWithoutZipKeepsTheOldBackupAndStops) {
    Write(mnt / "WM" / "WM.EXE", "#!/bin/sh\necho exported > WENDMOR.AUT\n");
    fs::permissions(mnt / "WM" / "WM.EXE", fs::perms::owner_all);
    Write(mnt / "WM" / "OLD-CFG.ZIP", "earlier backup\r\n");
    Write(mnt / "WM" / "NODE.DSI", "node settings\r\n");
    int status = -1;
    const std::string out = Install(&status);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 200) << out;
    EXPECT_NE(out.find(" could not be written, disk full."), std::string::npos) << out;
    EXPECT_NE(out.find("No configuration backup was made: zip is not on PATH."), std::string::npos) << out;
    EXPECT_EQ(out.find("To start Wendmoor"), std::string::npos) << out;
    ExpectNoPartialFile();
    EXPECT_EQ(Read(mnt / "WM" / "OLD-CFG.ZIP"), "earlier backup\r\n");
    EXPECT_EQ(Read(mnt / "WM" / "WENDMOR.AUT"), "exported\n");
    EXPECT_EQ(Read(mnt / "WM" / "NODE.DSI"), "node settings\r\n");
}

// The product's export fills the disk: its file, cut short, is no export.
// The earlier one comes back, the freed room lets the upgrade complete, and
// the final screen says the configuration was not exported.
TEST_F(FullDisk, AnExportCutShortByAFullDiskIsSaidAndTheEarlierOneKept) {
    Write(mnt / "WM" / "WM.EXE", "#!/bin/sh\necho exported > WENDMOR.AUT\n/usr/bin/head -c 8000000 /dev/zero >> WENDMOR.AUT\n");
    fs::permissions(mnt / "WM" / "WM.EXE", fs::perms::owner_all);
    fs::permissions(mnt / "WM" / "WMEDIT.EXE", fs::perms::owner_read | fs::perms::owner_write);  // it goes
    Write(mnt / "WM" / "WENDMOR.AUT", "earlier export\r\n");
    int status = -1;
    const std::string out = Install(&status);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("--- NOTE: the configuration was not exported"), std::string::npos) << out;
    EXPECT_NE(out.find("Upgrade to 3000 is complete."), std::string::npos) << out;
    EXPECT_EQ(Read(mnt / "WM" / "WENDMOR.AUT"), "earlier export\r\n");
    EXPECT_FALSE(fs::exists(mnt / "WM" / "WENDMOR.$$A"));
    ExpectNoPartialFile();
    EXPECT_EQ(Read(mnt / "WM" / EntryNames[kEntryCount - 1]), EntryContent(kEntryCount));
}

// Freed space wider than 32 bits: an old sparse WMMAILER.EXE of
// 3,000,000,000 bytes once wrapped the sum negative and asked for
// "an additional 1199229k"; now the eighteen files, which fit, are installed.
TEST_F(FullDisk, FreedSpacePast32BitsDoesNotWrap) {
    fs::remove(mnt / "WM" / "WMEDIT.EXE");
    fs::remove(mnt / "WM" / "WMUTIL.EXE");
    Write(mnt / "WM" / "WMMAILER.EXE", "");
    fs::resize_file(mnt / "WM" / "WMMAILER.EXE", 3'000'000'000u);
    int status = -1;
    const std::string out = Install(&status);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(out.find("Insufficient disk space"), std::string::npos) << out;
    for (int k = 1; k <= kEntryCount; ++k) EXPECT_EQ(Read(mnt / "WM" / EntryNames[k - 1]), EntryContent(k)) << k;
}

}  // namespace
}  // namespace wm::test
