// Files on the host through the DOS services: handles, read-only files as
// DOS treats them (for root too), the DOS errors, free space as 36h reports
// it, and file dates in local time.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <time.h>

#include <functional>
#include <tuple>

#include "hostpc/host_dos_convert.h"
#include "hostpc_dos/fixture.h"

namespace wm::test {
namespace {

using HostFilesTest = HostDosTest;

TEST_F(HostFilesTest, HandlesReadWriteSeekAndTruncate) {
    Start();
    int16_t h = pc_.DosCreate("DATA.BIN", wm::kAttrArchive);
    ASSERT_GE(h, 5);
    EXPECT_EQ(pc_.DosWrite(h, 10, "0123456789"), 10);
    EXPECT_EQ(pc_.DosSeek(h, -3, 2), 7);
    char buf[8] = "-------";
    EXPECT_EQ(pc_.DosRead(h, 7, buf), 3) << "fewer near the end";
    EXPECT_EQ(std::string(buf, 7), "789----") << "bytes past the count stay";
    EXPECT_EQ(pc_.DosRead(h, 7, buf), 0);
    EXPECT_EQ(pc_.DosSeek(h, 4, 0), 4);
    EXPECT_EQ(pc_.DosSeek(h, 2, 1), 6);
    EXPECT_EQ(pc_.DosWrite(h, 0, nullptr), 0) << "a count of 0 truncates here";
    EXPECT_EQ(pc_.DosSeek(h, 0, 3), -1);
    // The pointer wraps at 32 bits as on DOS: before the start is far past the end.
    pc_.DosSeek(h, -1, 0);
    EXPECT_EQ(pc_.DosRead(h, 7, buf), 0);
    EXPECT_EQ(pc_.DosClose(h), 0);
    EXPECT_EQ(Bytes("DATA.BIN"), "012345");

    EXPECT_EQ(pc_.DosClose(h), -6);
    EXPECT_EQ(pc_.DosRead(h, 1, buf), -6);
    EXPECT_EQ(pc_.DosWrite(2, 1, "x"), -6) << "the standard handles are not the PC's to give";

    h = pc_.DosOpen("DATA.BIN", wm::kOpenRead);
    EXPECT_EQ(pc_.DosWrite(h, 1, "x"), -5);
    pc_.DosClose(h);
    h = pc_.DosOpen("DATA.BIN", wm::kOpenWrite | wm::kShareDenyNone);
    EXPECT_EQ(pc_.DosRead(h, 1, buf), -5);
    pc_.DosClose(h);
}

TEST_F(HostFilesTest, FifteenHandlesBesideTheFiveStandardOnes) {
    Put("A.TXT", "a");
    Start();
    std::vector<int16_t> handles;
    for (int i = 0; i < 15; ++i) handles.push_back(pc_.DosOpen("A.TXT", wm::kOpenRead));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(handles[i], 5 + i);
    EXPECT_EQ(pc_.DosOpen("A.TXT", wm::kOpenRead), -4);
    EXPECT_EQ(pc_.DosCreate("B.TXT", 0), -4);
    EXPECT_FALSE(Exists("B.TXT")) << "the limit is decided before the host is touched";
    EXPECT_EQ(pc_.DosClose(9), 0);
    EXPECT_EQ(pc_.DosOpen("A.TXT", wm::kOpenRead), 9);
}

// Whoever runs the tests, root included: DOS rules, not the host's permissions.
TEST_F(HostFilesTest, ReadOnlyFilesAreRefusedAsOnDos) {
    Put("RO.TXT", "kept", 0444);
    Put("Other.txt", "other");
    Start();
    EXPECT_EQ(pc_.DosGetAttr("RO.TXT"), wm::kAttrArchive | wm::kAttrReadOnly);
    EXPECT_EQ(pc_.DosOpen("ro.txt", wm::kOpenWrite), -5);
    EXPECT_EQ(pc_.DosOpen("RO.TXT", wm::kOpenReadWrite | wm::kShareDenyNone), -5);
    EXPECT_EQ(pc_.DosCreate("RO.TXT", wm::kAttrArchive), -5);
    EXPECT_EQ(pc_.DosDelete("RO.TXT"), -5);
    EXPECT_EQ(pc_.DosRename("RO.TXT", "NEW.TXT"), -5);
    EXPECT_EQ(Bytes("RO.TXT"), "kept");
    EXPECT_FALSE(Exists("NEW.TXT"));
    int16_t h = pc_.DosOpen("RO.TXT", wm::kOpenRead);
    EXPECT_GE(h, 5) << "reading is allowed";
    pc_.DosClose(h);

    // Hidden and system have no host counterpart: accepted, not kept.
    EXPECT_EQ(pc_.DosSetAttr("RO.TXT", wm::kAttrReadOnly | wm::kAttrHidden), 0);
    EXPECT_EQ(pc_.DosGetAttr("RO.TXT"), wm::kAttrArchive | wm::kAttrReadOnly);
    EXPECT_EQ(pc_.DosSetAttr("RO.TXT", wm::kAttrDirectory), -5);
    EXPECT_EQ(pc_.DosSetAttr("RO.TXT", 0), 0);
    EXPECT_EQ(pc_.DosGetAttr("RO.TXT"), wm::kAttrArchive);
    EXPECT_NE(std::filesystem::status(Host("RO.TXT")).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
    EXPECT_EQ(pc_.DosDelete("RO.TXT"), 0);
    EXPECT_FALSE(Exists("RO.TXT"));

    // Setting read-only takes every write bit away; creating with it keeps
    // the new handle writable, as DOS does.
    EXPECT_EQ(pc_.DosSetAttr("OTHER.TXT", wm::kAttrReadOnly), 0);
    EXPECT_EQ(std::filesystem::status(Host("Other.txt")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                  std::filesystem::perms::others_read);
    h = pc_.DosCreate("NEWRO.TXT", wm::kAttrReadOnly);
    ASSERT_GE(h, 5);
    EXPECT_EQ(pc_.DosWrite(h, 2, "ok"), 2);
    pc_.DosClose(h);
    EXPECT_EQ(Bytes("NEWRO.TXT"), "ok");
    EXPECT_EQ(pc_.DosGetAttr("NEWRO.TXT"), wm::kAttrArchive | wm::kAttrReadOnly);
    EXPECT_EQ(pc_.DosOpen("NEWRO.TXT", wm::kOpenWrite), -5);
}

// DOS tells a program by its name; the host by its execute permission.
// A link named like a release file must not send writes where it points:
// every way of writing is refused (access denied) and the file it points to
// stays as it was; reading through a link stays allowed.
TEST_F(HostFilesTest, NothingIsWrittenThroughASymbolicLink) {
    Put("ELSEWHERE/TARGET.TXT", "theirs");
    MakeDir("DIR");
    ASSERT_EQ(symlink(Host("ELSEWHERE/TARGET.TXT").c_str(), Host("DIR/WM.EXE").c_str()), 0);
    ASSERT_EQ(symlink(Host("ELSEWHERE/NEW.TXT").c_str(), Host("DIR/DANGLING.TXT").c_str()), 0);
    Start();
    struct Case {
        const char* what;
        std::function<int16_t()> call;
    };
    const Case cases[] = {
        {"create over a link", [&] { return pc_.DosCreate(Dos("DIR/WM.EXE").c_str(), 0); }},
        {"create in another case", [&] { return pc_.DosCreate(Dos("DIR/wm.exe").c_str(), 0); }},
        {"create over a dangling link", [&] { return pc_.DosCreate(Dos("DIR/DANGLING.TXT").c_str(), 0); }},
        {"open for writing", [&] { return pc_.DosOpen(Dos("DIR/WM.EXE").c_str(), wm::kOpenWrite); }},
        {"open for reading and writing", [&] { return pc_.DosOpen(Dos("DIR/WM.EXE").c_str(), wm::kOpenReadWrite); }},
        {"read-only attribute", [&] { return pc_.DosSetAttr(Dos("DIR/WM.EXE").c_str(), wm::kAttrReadOnly); }},
    };
    for (const Case& c : cases) {
        const int16_t result = c.call();
        if (result >= 0) pc_.DosClose(result);
        EXPECT_EQ(result, -5) << c.what;
        EXPECT_EQ(Bytes("ELSEWHERE/TARGET.TXT"), "theirs") << c.what;
        EXPECT_FALSE(Exists("ELSEWHERE/NEW.TXT")) << c.what;
    }
    struct stat st;
    ASSERT_EQ(stat(Host("ELSEWHERE/TARGET.TXT").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u) << "the file pointed to kept its permissions";
    EXPECT_EQ(ReadThroughDos(Dos("DIR/WM.EXE")), "theirs") << "reading through a link";
    // A folder reached through a link is an ordinary folder.
    ASSERT_EQ(symlink(Host("ELSEWHERE").c_str(), Host("LINKED").c_str()), 0);
    const int16_t h = pc_.DosCreate(Dos("LINKED/FRESH.TXT").c_str(), 0);
    ASSERT_GE(h, 5);
    EXPECT_EQ(pc_.DosWrite(h, 3, "new"), 3);
    pc_.DosClose(h);
    EXPECT_EQ(Bytes("ELSEWHERE/FRESH.TXT"), "new");
}

// A link, live or dangling, is renamed and deleted as the entry it is: the
// way a link in the way is set aside and removed without touching what it
// points to. A rename onto a link is refused like one onto a file.
TEST_F(HostFilesTest, ALinkIsRenamedAndDeletedAsItself) {
    Put("ELSEWHERE/TARGET.TXT", "theirs");
    Put("DIR/FILE.TXT", "mine");
    ASSERT_EQ(symlink(Host("ELSEWHERE/TARGET.TXT").c_str(), Host("DIR/LIVE.ZIP").c_str()), 0);
    ASSERT_EQ(symlink(Host("ELSEWHERE/NONE.TXT").c_str(), Host("DIR/DEAD.ZIP").c_str()), 0);
    Start();
    for (const char* name : {"LIVE", "DEAD"}) {
        SCOPED_TRACE(name);
        const std::string zip = std::string("DIR/") + name + ".ZIP", aside = std::string("DIR/") + name + ".$$@";
        EXPECT_EQ(pc_.DosRename(Dos("DIR/FILE.TXT").c_str(), Dos(zip).c_str()), -5) << "onto a link";
        EXPECT_EQ(pc_.DosRename(Dos(zip).c_str(), Dos(aside).c_str()), 0);
        struct stat st;
        ASSERT_EQ(lstat(Host(aside).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(pc_.DosDelete(Dos(aside).c_str()), 0);
        EXPECT_NE(lstat(Host(aside).c_str(), &st), 0);
    }
    EXPECT_EQ(Bytes("ELSEWHERE/TARGET.TXT"), "theirs");
    EXPECT_FALSE(Exists("ELSEWHERE/NONE.TXT"));
    EXPECT_EQ(List("ELSEWHERE"), std::vector<std::string>{"TARGET.TXT"});
}

// 68h is fsync: done for an open file, error 6 for a handle that is not.
TEST_F(HostFilesTest, ACommitSyncsAnOpenFile) {
    Start();
    const int16_t h = pc_.DosCreate(Dos("NEW.TXT").c_str(), 0);
    ASSERT_GE(h, 5);
    EXPECT_EQ(pc_.DosWrite(h, 3, "new"), 3);
    EXPECT_EQ(pc_.DosCommit(h), 0);
    EXPECT_EQ(pc_.DosClose(h), 0);
    EXPECT_EQ(pc_.DosCommit(h), -6);
    EXPECT_EQ(Bytes("NEW.TXT"), "new");
}

TEST_F(HostFilesTest, NewProgramFilesMayBeExecuted) {
    const mode_t umaskBefore = umask(022);
    Put("OLD.EXE", "kept mode", 0600);
    Start();
    const std::tuple<const char*, uint8_t, mode_t> cases[] = {
        {"WM.EXE", wm::kAttrArchive, 0755},   {"setup.com", wm::kAttrArchive, 0755},
        {"WM.EXE.TXT", wm::kAttrArchive, 0644}, {"DATA", wm::kAttrArchive, 0644},
        {"RO.EXE", wm::kAttrReadOnly, 0555},  {"OLD.EXE", wm::kAttrArchive, 0600},
    };
    for (const auto& [name, attr, mode] : cases) {
        int16_t h = pc_.DosCreate(name, attr);
        ASSERT_GE(h, 5) << name;
        pc_.DosClose(h);
        struct stat st;
        ASSERT_EQ(stat(Host(name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, mode) << name;
    }
    umask(umaskBefore);
}

// The extraction writes WM.$$$ and renames it WM.EXE: it must run as well.
TEST_F(HostFilesTest, AFileRenamedToAProgramNameMayBeExecuted) {
    const mode_t umaskBefore = umask(022);
    Put("WM.$$$", "#!/bin/sh\n", 0644);
    Put("NOTES.$$$", "text", 0644);
    Put("OWN.$$$", "private", 0600);
    Put("PROG.EXE", "stays", 0755);
    Start();
    const std::tuple<const char*, const char*, mode_t> cases[] = {
        {"WM.$$$", "WM.EXE", 0755},        // readable by all: executable by all
        {"NOTES.$$$", "NOTES.TXT", 0644},  // no program name: as it was
        {"OWN.$$$", "OWN.COM", 0700},      // only its owner may read, so only run
        {"PROG.EXE", "PROG.$$$", 0755},    // away from a program name: as it was
    };
    for (const auto& [from, to, mode] : cases) {
        ASSERT_EQ(pc_.DosRename(from, to), 0) << from;
        struct stat st;
        ASSERT_EQ(stat(Host(to).c_str(), &st), 0) << to;
        EXPECT_EQ(st.st_mode & 07777, mode) << to;
    }
    umask(umaskBefore);
}

TEST_F(HostFilesTest, HostFailuresBecomeDosErrors) {
    Put("FILE.TXT", "f");
    Put("TAKEN.TXT", "t");
    MakeDir("DIR");
    Start();
    struct Case {
        const char* what;
        int16_t got;
        int16_t error;
    };
    char cwd[256];
    wm::FindData dta;
    const Case cases[] = {
        {"open a missing file", pc_.DosOpen("NONE.TXT", 0), 2},
        {"open in a missing folder", pc_.DosOpen("NONE\\FILE.TXT", 0), 3},
        {"open a directory", pc_.DosOpen("DIR", 0), 5},
        {"open with access 3", pc_.DosOpen("FILE.TXT", 3), 12},
        {"create in a missing folder", pc_.DosCreate("NONE\\NEW.TXT", 0), 3},
        {"create over a directory", pc_.DosCreate("dir", 0), 5},
        {"create with a wildcard", pc_.DosCreate("NEW*.TXT", 0), 3},
        {"make an existing directory", pc_.DosMakeDir("Dir"), 5},
        {"make a directory over a file", pc_.DosMakeDir("FILE.TXT"), 5},
        {"make a directory in a missing folder", pc_.DosMakeDir("NONE\\SUB"), 3},
        {"change to a missing directory", pc_.DosChangeDir("NONE"), 3},
        {"change to a file", pc_.DosChangeDir("FILE.TXT"), 3},
        {"delete a missing file", pc_.DosDelete("NONE.TXT"), 2},
        {"delete a directory", pc_.DosDelete("DIR"), 5},
        {"rename a missing file", pc_.DosRename("NONE.TXT", "X.TXT"), 2},
        {"rename onto an existing file", pc_.DosRename("FILE.TXT", "taken.txt"), 5},
        {"rename into a missing folder", pc_.DosRename("FILE.TXT", "NONE\\X.TXT"), 3},
        {"rename a directory", pc_.DosRename("DIR", "DIR2"), 5},
        {"attributes of a missing file", pc_.DosGetAttr("NONE.TXT"), 2},
        {"attributes of the root", pc_.DosGetAttr("C:\\"), 3},
        {"set attributes of a missing file", pc_.DosSetAttr("NONE.TXT", 0), 2},
        {"current directory of an absent drive", pc_.DosCurrentDir(26, cwd), 15},
        {"search a missing folder", pc_.DosFindFirst("NONE\\*.*", 0, dta), 3},
        {"search with no match", pc_.DosFindFirst("*.XYZ", 0, dta), 18},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, -c.error) << c.what;
    EXPECT_EQ(Bytes("FILE.TXT"), "f");
    EXPECT_EQ(Bytes("TAKEN.TXT"), "t");
}

TEST_F(HostFilesTest, RenameMovesWithinADriveOnly) {
    Put("FILE.TXT", "moved");
    MakeDir("Sub");
    Env("WM_DRIVE_D", Host("Sub"));
    Start();
    ASSERT_EQ(pc_.DosRename("FILE.TXT", "SUB\\Moved.Txt"), 0);
    EXPECT_EQ(Bytes("Sub/Moved.Txt"), "moved");
    EXPECT_EQ(pc_.DosRename("SUB\\MOVED.TXT", "D:\\BACK.TXT"), -17) << "the same folder under another letter";
    EXPECT_EQ(pc_.DosRename("SUB\\moved.txt", "SUB\\MOVED.TXT"), 0) << "the same file by another spelling";
    EXPECT_EQ(Bytes("Sub/Moved.Txt"), "moved");

    // A folder of C: on another file system: the host refuses, DOS says why.
    struct stat here, shm;
    if (stat("/dev/shm", &shm) != 0 || stat(dir_.c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
        access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no writable /dev/shm on another file system";
    }
    const std::string target = "C:\\dev\\shm\\" + std::filesystem::path(dir_).filename().string() + ".TXT";
    EXPECT_EQ(pc_.DosRename("SUB\\MOVED.TXT", target.c_str()), -17);
    EXPECT_EQ(Bytes("Sub/Moved.Txt"), "moved");
}

// Other files than regular ones and directories are not DOS's: a FIFO is
// neither opened (which would block) nor found.
TEST_F(HostFilesTest, AFifoIsNoDosFile) {
    ASSERT_EQ(mkfifo(Host("PIPE.TXT").c_str(), 0644), 0);
    Start();
    EXPECT_EQ(pc_.DosOpen("PIPE.TXT", wm::kOpenRead), -5);
    EXPECT_EQ(pc_.DosCreate("PIPE.TXT", 0), -5);
    EXPECT_EQ(pc_.DosDelete("PIPE.TXT"), -5);
    EXPECT_EQ(pc_.DosGetAttr("PIPE.TXT"), -2);
    wm::FindData dta;
    EXPECT_EQ(pc_.DosFindFirst("*.TXT", wm::kAttrDirectory, dta), -18);
}

TEST(HostDiskFreeTest, FreeSpaceIsExpressedInSixteenBitFieldsAndClamped) {
    struct Case {
        uint64_t freeBytes, totalBytes, block;
        wm::DiskFree expected;  // sectors per cluster, free clusters, bytes per sector, total clusters
    };
    constexpr uint64_t kMiB = 1024 * 1024;
    const Case cases[] = {
        {0, 0, 512, {1, 0, 512, 0}},
        {511, 4096, 512, {1, 0, 512, 8}},
        {512ull * 65535, 512ull * 65535, 512, {1, 65535, 512, 65535}},
        {512ull * 65536, 50 * kMiB, 512, {2, 32768, 512, 51200}},
        {1000 * kMiB, 1000 * kMiB, 512, {32, 64000, 512, 64000}},
        {2047 * kMiB, 80000 * kMiB, 512, {64, 65504, 512, 65535}},
        {80000 * kMiB, 250000 * kMiB, 512, {64, 65535, 512, 65535}},  // 2 GiB - 32 KiB at most
        // The file system's own block is the cluster.
        {40 * kMiB, 64 * kMiB, 4096, {8, 10240, 512, 16384}},
        {4096ull * 65535 + 4095, 1024 * kMiB, 4096, {8, 65535, 512, 65535}},
        {1000 * kMiB, 2000 * kMiB, 4096, {32, 64000, 512, 65535}},  // doubled as DOS does past 65,535
        {1 * kMiB, 64 * kMiB, 65536, {128, 16, 512, 1024}},        // bigger than DOS had, as it is
        {1000 * 100, 1000 * 200, 1000, {1, 100, 1000, 200}},        // not a number of sectors
        {kMiB, kMiB, 0, {1, 2048, 512, 2048}},                      // no block size: sectors
        {1ull << 40, 1ull << 40, 64ull * kMiB, {65535, 32768, 512, 32768}},  // clamped to 65,535 sectors
    };
    for (const auto& c : cases) {
        const wm::DiskFree got = wm::host::DiskFreeOf(c.freeBytes, c.totalBytes, c.block);
        EXPECT_EQ(got.sectorsPerCluster, c.expected.sectorsPerCluster) << c.freeBytes << " / " << c.block;
        EXPECT_EQ(got.freeClusters, c.expected.freeClusters) << c.freeBytes << " / " << c.block;
        EXPECT_EQ(got.bytesPerSector, c.expected.bytesPerSector) << c.freeBytes << " / " << c.block;
        EXPECT_EQ(got.totalClusters, c.expected.totalClusters) << c.freeBytes << " / " << c.block;
        const int64_t product = int64_t(got.freeClusters) * got.sectorsPerCluster * got.bytesPerSector;
        EXPECT_LE(product, int64_t(c.freeBytes)) << "never more than there is";
    }
}

TEST_F(HostFilesTest, FreeSpaceIsTheFileSystemOfTheDrivesCurrentDirectory) {
    Start();
    auto expected = [this] {
        struct statvfs v;
        EXPECT_EQ(statvfs(dir_.c_str(), &v), 0);
        return wm::host::DiskFreeOf(uint64_t(v.f_bavail) * v.f_frsize, uint64_t(v.f_blocks) * v.f_frsize, v.f_frsize);
    };
    const wm::DiskFree before = expected();
    wm::DiskFree got;
    ASSERT_TRUE(pc_.DosFreeSpace(0, got));
    const wm::DiskFree after = expected();
    auto same = [&got](const wm::DiskFree& e) {
        return got.sectorsPerCluster == e.sectorsPerCluster && got.freeClusters == e.freeClusters &&
               got.bytesPerSector == e.bytesPerSector && got.totalClusters == e.totalClusters;
    };
    EXPECT_TRUE(same(before) || same(after)) << got.freeClusters << " clusters of " << got.sectorsPerCluster;

    EXPECT_FALSE(pc_.DosFreeSpace(5, got)) << "E: is absent";
    EXPECT_EQ(got.sectorsPerCluster, 0xFFFF);
}

// DOS packed words for a local date and time.
uint16_t PackedDate(int year, int month, int day) { return uint16_t(((year - 1980) << 9) | (month << 5) | day); }
uint16_t PackedTime(int hour, int minute, int second) { return uint16_t((hour << 11) | (minute << 5) | (second / 2)); }

time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return mktime(&t);
}

TEST_F(HostFilesTest, TheDateSetOnAHandleIsTheFilesLocalTimeAfterClose) {
    Start();
    int16_t h = pc_.DosCreate("STAMP.TXT", wm::kAttrArchive);
    ASSERT_GE(h, 5);
    EXPECT_EQ(pc_.DosSetFileTime(h, 0x43C0, 0x2052), 0);
    EXPECT_EQ(pc_.DosWrite(h, 5, "later"), 5) << "written after the stamp, recorded at close all the same";
    EXPECT_EQ(pc_.DosClose(h), 0);
    EXPECT_EQ(pc_.DosSetFileTime(h, 0x43C0, 0x2052), -6);

    struct stat st;
    ASSERT_EQ(stat(Host("STAMP.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, LocalTime(1996, 2, 18, 8, 30, 0));
    wm::FindData dta;
    ASSERT_EQ(pc_.DosFindFirst("STAMP.TXT", wm::kAttrArchive, dta), 0);
    EXPECT_EQ(dta.date, 0x2052);
    EXPECT_EQ(dta.time, 0x43C0);
    EXPECT_EQ(dta.size, 5u);
}

TEST_F(HostFilesTest, SearchesReportHostTimesInLocalTimeClampedToDosRange) {
    struct Case {
        time_t mtime;
        uint16_t date, time;
    };
    const Case cases[] = {
        {LocalTime(2024, 7, 31, 23, 59, 59), PackedDate(2024, 7, 31), PackedTime(23, 59, 58)},
        {LocalTime(1980, 1, 1, 0, 0, 0), PackedDate(1980, 1, 1), 0},
        {LocalTime(1975, 6, 1, 12, 0, 0), PackedDate(1980, 1, 1), 0},
        {LocalTime(2110, 6, 1, 12, 0, 0), PackedDate(2107, 12, 31), PackedTime(23, 59, 58)},
    };
    Put("T.TXT", "t");
    Start();
    for (const auto& c : cases) {
        const struct timespec times[2] = {{c.mtime, 0}, {c.mtime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Host("T.TXT").c_str(), times, 0), 0);
        wm::FindData dta;
        ASSERT_EQ(pc_.DosFindFirst("T.TXT", 0, dta), 0);
        EXPECT_EQ(dta.date, c.date) << c.mtime;
        EXPECT_EQ(dta.time, c.time) << c.mtime;
    }
}

}  // namespace
}  // namespace wm::test
