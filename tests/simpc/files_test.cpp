// The simulated PC's drives and files keep DOS's rules: paths, errors,
// handles, read-only files and drives, disk full, free space and dates.
#include <gtest/gtest.h>

#include <string>

#include "simpc/sim_pc.h"

namespace wm::sim {
namespace {

constexpr uint16_t kDate = (1995 - 1980) * 512 + 7 * 32 + 4;  // 4 July 1995
constexpr uint16_t kTime = 17 * 2048 + 45 * 32 + 10;          // 17:45:20

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        sim.MakeDirs("C:\\WM\\DATA");
        sim.PutFile("C:\\WM\\WM.EXE", "program");
        sim.PutFile("C:\\WM\\LOCKED.CFG", "keep", kAttrReadOnly | kAttrArchive);
    }
    std::string Read(int16_t h, uint16_t count = 100) {
        char buf[100] = {};
        int32_t n = sim.DosRead(h, count, buf);
        return n < 0 ? "error " + std::to_string(-n) : std::string(buf, size_t(n));
    }
    SimPc sim;
};

TEST_F(Files, PathsResolveAsDos) {
    sim.SetCurrentDir("C:\\WM");
    sim.AddDrive('D');
    sim.PutFile("D:\\README", "d");
    struct Case {
        const char* path;
        int16_t opened;  // >= 0: the file opens; < 0: the error
    } cases[] = {
        {"WM.EXE", 0},                  // relative to the drive's current directory
        {"wm.exe", 0},                  // names compared case-insensitively
        {"C:WM.EXE", 0},                // drive without a separator: that drive's directory
        {"\\WM\\WM.EXE", 0},            // absolute on the current drive
        {"C:/wm/Wm.Exe", 0},            // "/" separates too
        {"DATA\\..\\WM.EXE", 0},        // ".." goes up
        {".\\WM.EXE", 0},               // "." stays
        {"C:\\WM\\WM.EXEXXX", 0},       // an over-long extension is cut to 3
        {"C:\\WM\\WM.EXE\\", -3},       // a trailing separator names no file
        {"C:\\WM\\\\WM.EXE", -3},       // nor does an empty component
        {"C:\\..\\WM\\WM.EXE", -3},     // ".." above the root
        {"C:\\NOPE\\WM.EXE", -3},       // missing directory
        {"C:\\W M\\WM.EXE", -3},        // bad character in a directory
        {"C:\\WM\\NOPE.EXE", -2},       // missing file
        {"C:\\WM\\W+M.EXE", -2},        // bad character in the name: no such file
        {"C:\\WM\\*.EXE", -2},          // no wildcards outside a search
        {"C:\\WM\\A.B.C", -2},          // two dots
        {"C:\\", -3},                   // the root is no file
        {"C:\\WM", -5},                 // a directory cannot be opened
        {"Q:\\WM.EXE", -3},             // path on an absent drive
        {"D:README", 0},                // another drive's root as its current directory
    };
    for (const auto& c : cases) {
        int16_t h = sim.DosOpen(c.path, kOpenRead);
        if (c.opened == 0) {
            EXPECT_GE(h, 5) << c.path;
            EXPECT_EQ(sim.DosClose(h), 0) << c.path;
        } else {
            EXPECT_EQ(h, c.opened) << c.path;
        }
    }
}

TEST_F(Files, NamesAreStoredUpperCaseAndCut) {
    int16_t h = sim.DosCreate("C:\\wm\\data\\verylongname.text", kAttrArchive);
    ASSERT_GE(h, 5);
    EXPECT_EQ(sim.DosClose(h), 0);
    EXPECT_EQ(sim.ListDir("C:\\WM\\DATA"), std::vector<std::string>{"VERYLONG.TEX"});
    EXPECT_EQ(sim.DosMakeDir("c:\\wm\\newdir"), 0);
    EXPECT_TRUE(sim.IsDir("C:\\WM\\NEWDIR"));
}

TEST_F(Files, EachDriveKeepsItsCurrentDirectory) {
    sim.AddDrive('D');
    sim.MakeDirs("D:\\TOOLS");
    EXPECT_EQ(sim.DosChangeDir("D:\\TOOLS"), 0);  // changes D:, not the current drive
    EXPECT_EQ(sim.CurrentDir(), "C:\\");
    EXPECT_EQ(sim.DosChangeDir("WM\\DATA"), 0);
    EXPECT_EQ(sim.CurrentDir(), "C:\\WM\\DATA");
    EXPECT_EQ(sim.DosChangeDir("..\\..\\NOPE"), -3);
    EXPECT_EQ(sim.DosChangeDir("C:\\WM\\WM.EXE"), -3);  // a file is no directory
    EXPECT_EQ(sim.DosChangeDir("Q:\\"), -3);
    EXPECT_EQ(sim.CurrentDir(), "C:\\WM\\DATA");

    EXPECT_EQ(sim.DosSelectDrive(3), 26);
    EXPECT_EQ(sim.DosCurrentDrive(), 3);
    EXPECT_EQ(sim.CurrentDir(), "D:\\TOOLS");
    EXPECT_EQ(sim.DosSelectDrive(16), 26);  // Q: is absent: D: stays
    EXPECT_EQ(sim.DosCurrentDrive(), 3);

    char out[256];
    struct Case {
        uint8_t drive;
        int16_t result;
        const char* dir;
    } cases[] = {{0, 0, "TOOLS"}, {3, 0, "WM\\DATA"}, {4, 0, "TOOLS"}, {1, -15, ""}, {17, -15, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(sim.DosCurrentDir(c.drive, out), c.result) << int(c.drive);
        EXPECT_STREQ(out, c.dir) << int(c.drive);
    }
}

TEST_F(Files, HandlesRunFromFiveToTheLimit) {
    std::vector<int16_t> handles;
    for (int i = 0; i < SimPc::kMaxHandles - 5; ++i) {
        handles.push_back(sim.DosOpen("C:\\WM\\WM.EXE", kOpenRead));
        EXPECT_EQ(handles.back(), 5 + i);
    }
    EXPECT_EQ(sim.DosOpen("C:\\WM\\WM.EXE", kOpenRead), -kErrTooManyOpenFiles);
    EXPECT_EQ(sim.DosCreate("C:\\WM\\NEW.TXT", 0), -kErrTooManyOpenFiles);
    EXPECT_EQ(sim.OpenHandleCount(), SimPc::kMaxHandles - 5);
    EXPECT_EQ(sim.DosClose(7), 0);
    EXPECT_EQ(sim.DosOpen("C:\\WM\\WM.EXE", kOpenRead), 7);  // the lowest free one again
    for (int16_t h : handles) EXPECT_EQ(sim.DosClose(h), 0);
    EXPECT_EQ(sim.OpenHandleCount(), 0);
}

TEST_F(Files, BadHandlesAndAccessModes) {
    char buf[4];
    for (int16_t bad : {int16_t(-2), int16_t(0), int16_t(4), int16_t(5), int16_t(19), int16_t(20)}) {
        EXPECT_EQ(sim.DosClose(bad), -kErrInvalidHandle) << bad;
        EXPECT_EQ(sim.DosRead(bad, 4, buf), -kErrInvalidHandle) << bad;
        EXPECT_EQ(sim.DosWrite(bad, 4, buf), -kErrInvalidHandle) << bad;
        EXPECT_EQ(sim.DosSeek(bad, 0, 0), -kErrInvalidHandle) << bad;
        EXPECT_EQ(sim.DosSetFileTime(bad, 0, 0), -kErrInvalidHandle) << bad;
    }
    int16_t h = sim.DosOpen("C:\\WM\\WM.EXE", kOpenRead | kShareDenyNone);
    ASSERT_GE(h, 5);
    EXPECT_EQ(sim.DosWrite(h, 1, "x"), -kErrAccessDenied);
    EXPECT_EQ(sim.DosClose(h), 0);
    EXPECT_EQ(sim.DosClose(h), -kErrInvalidHandle);  // closed twice

    h = sim.DosOpen("C:\\WM\\WM.EXE", kOpenWrite);
    EXPECT_EQ(sim.DosRead(h, 1, buf), -kErrAccessDenied);
    EXPECT_EQ(sim.DosClose(h), 0);
    EXPECT_EQ(sim.DosOpen("C:\\WM\\WM.EXE", 3), -kErrInvalidAccess);
    EXPECT_EQ(sim.FileBytes("C:\\WM\\WM.EXE"), "program");
}

TEST_F(Files, ReadsWritesAndSeeks) {
    int16_t h = sim.DosOpen("C:\\WM\\WM.EXE", kOpenReadWrite);
    ASSERT_GE(h, 5);
    EXPECT_EQ(Read(h, 3), "pro");
    EXPECT_EQ(Read(h), "gram");  // fewer than asked near the end
    EXPECT_EQ(Read(h), "");      // 0 at the end
    EXPECT_EQ(sim.DosSeek(h, 2, 0), 2);
    EXPECT_EQ(sim.DosWrite(h, 2, "OG"), 2);
    EXPECT_EQ(sim.DosSeek(h, -1, 1), 3);
    EXPECT_EQ(Read(h, 2), "Gr");
    EXPECT_EQ(sim.DosSeek(h, 0, 2), 7);
    EXPECT_EQ(sim.DosSeek(h, 3, 2), 10);
    EXPECT_EQ(sim.DosWrite(h, 1, "!"), 1);  // past the end: the gap is zeros
    EXPECT_EQ(sim.FileBytes("C:\\WM\\WM.EXE"), std::string("prOGram\0\0\0!", 11));
    EXPECT_EQ(sim.DosSeek(h, 4, 0), 4);
    EXPECT_EQ(sim.DosWrite(h, 0, ""), 0);  // a count of 0 truncates here
    EXPECT_EQ(sim.FileBytes("C:\\WM\\WM.EXE"), "prOG");
    EXPECT_EQ(sim.DosSeek(h, 0, 3), -kErrInvalidFunction);
    // Before the start: DOS's pointer wraps; it reads back negative and reads nothing.
    EXPECT_EQ(sim.DosSeek(h, -10, 0), -10);
    EXPECT_EQ(Read(h), "");
    EXPECT_EQ(sim.DosClose(h), 0);
}

TEST_F(Files, CreateTruncatesAndRefuses) {
    int16_t h = sim.DosCreate("C:\\WM\\WM.EXE", kAttrArchive);
    ASSERT_GE(h, 5);
    EXPECT_EQ(Read(h), "");  // truncated, open for reading and writing
    EXPECT_EQ(sim.DosWrite(h, 3, "new"), 3);
    EXPECT_EQ(sim.DosSeek(h, 0, 0), 0);
    EXPECT_EQ(Read(h), "new");
    EXPECT_EQ(sim.DosClose(h), 0);

    struct Case {
        const char* path;
        int16_t error;
    } refused[] = {
        {"C:\\WM\\LOCKED.CFG", -kErrAccessDenied},  // read-only
        {"C:\\WM\\DATA", -kErrAccessDenied},        // a directory
        {"C:\\NOPE\\X.TXT", -kErrPathNotFound},     // missing parent
        {"C:\\WM\\BAD|NAME", -kErrPathNotFound},    // a name DOS cannot make
        {"Q:\\X.TXT", -kErrPathNotFound},           // absent drive
    };
    for (const auto& c : refused) EXPECT_EQ(sim.DosCreate(c.path, 0), c.error) << c.path;
    EXPECT_EQ(sim.FileBytes("C:\\WM\\LOCKED.CFG"), "keep");
    EXPECT_EQ(sim.OpenHandleCount(), 0);
}

TEST_F(Files, CreateSetsTheAttributeGivenAndStillWrites) {
    struct Case {
        uint8_t given;
        uint8_t stored;
    } cases[] = {{0, 0}, {kAttrArchive, kAttrArchive}, {kAttrReadOnly, kAttrReadOnly},
                 {kAttrHidden | kAttrSystem | kAttrDirectory, kAttrHidden | kAttrSystem}};
    for (const auto& c : cases) {
        int16_t h = sim.DosCreate("C:\\NEW.DAT", c.given);
        ASSERT_GE(h, 5);
        EXPECT_EQ(sim.DosWrite(h, 2, "ok"), 2) << int(c.given);  // the new handle writes
        EXPECT_EQ(sim.DosClose(h), 0);
        EXPECT_EQ(sim.Attr("C:\\NEW.DAT"), c.stored) << int(c.given);
        EXPECT_EQ(sim.DosSetAttr("C:\\NEW.DAT", 0), 0);
    }
}

TEST_F(Files, ReadOnlyFilesAndDirectories) {
    EXPECT_EQ(sim.DosOpen("C:\\WM\\LOCKED.CFG", kOpenWrite), -kErrAccessDenied);
    EXPECT_EQ(sim.DosOpen("C:\\WM\\LOCKED.CFG", kOpenReadWrite), -kErrAccessDenied);
    int16_t h = sim.DosOpen("C:\\WM\\LOCKED.CFG", kOpenRead);
    EXPECT_GE(h, 5);
    EXPECT_EQ(sim.DosClose(h), 0);

    struct Case {
        const char* path;
        int16_t error;
    } deletes[] = {
        {"C:\\WM\\LOCKED.CFG", -kErrAccessDenied}, {"C:\\WM\\DATA", -kErrAccessDenied},
        {"C:\\WM\\NOPE", -kErrFileNotFound},       {"C:\\NOPE\\X", -kErrPathNotFound},
        {"C:\\WM\\*.*", -kErrFileNotFound},
    };
    for (const auto& c : deletes) EXPECT_EQ(sim.DosDelete(c.path), c.error) << c.path;
    EXPECT_TRUE(sim.Exists("C:\\WM\\LOCKED.CFG"));

    EXPECT_EQ(sim.DosGetAttr("C:\\WM\\LOCKED.CFG"), kAttrReadOnly | kAttrArchive);
    EXPECT_EQ(sim.DosGetAttr("C:\\WM\\DATA"), kAttrDirectory);
    EXPECT_EQ(sim.DosGetAttr("C:\\WM\\NOPE"), -kErrFileNotFound);
    EXPECT_EQ(sim.DosSetAttr("C:\\WM\\LOCKED.CFG", kAttrDirectory), -kErrAccessDenied);
    EXPECT_EQ(sim.DosSetAttr("C:\\WM\\LOCKED.CFG", kAttrVolume), -kErrAccessDenied);
    EXPECT_EQ(sim.DosSetAttr("C:\\WM\\DATA", kAttrHidden), 0);
    EXPECT_EQ(sim.Attr("C:\\WM\\DATA"), kAttrDirectory | kAttrHidden);
    EXPECT_EQ(sim.DosSetAttr("C:\\WM\\LOCKED.CFG", 0), 0);
    EXPECT_EQ(sim.DosDelete("C:\\WM\\LOCKED.CFG"), 0);
    EXPECT_FALSE(sim.Exists("C:\\WM\\LOCKED.CFG"));
}

TEST_F(Files, MakeDirOneLevel) {
    struct Case {
        const char* path;
        int16_t result;
    } cases[] = {
        {"C:\\WM\\NEW", 0},         {"C:\\WM\\NEW", -kErrAccessDenied},
        {"C:\\WM\\WM.EXE", -kErrAccessDenied}, {"C:\\A\\B", -kErrPathNotFound},
        {"C:\\WM\\A?", -kErrPathNotFound},     {"C:\\", -kErrPathNotFound},
    };
    for (const auto& c : cases) EXPECT_EQ(sim.DosMakeDir(c.path), c.result) << c.path;
    EXPECT_EQ(sim.Attr("C:\\WM\\NEW"), kAttrDirectory);
}

TEST_F(Files, Rename) {
    sim.AddDrive('D');
    struct Case {
        const char* from;
        const char* to;
        int16_t result;
    } cases[] = {
        {"C:\\WM\\NOPE", "C:\\WM\\X", -kErrFileNotFound},
        {"C:\\WM\\WM.EXE", "C:\\WM\\LOCKED.CFG", -kErrAccessDenied},  // target exists
        {"C:\\WM\\WM.EXE", "D:\\WM.EXE", -kErrNotSameDevice},
        {"C:\\WM\\WM.EXE", "C:\\NOPE\\WM.EXE", -kErrPathNotFound},
        {"C:\\WM\\DATA", "C:\\WM\\DATA2", -kErrAccessDenied},         // a directory
        {"C:\\WM\\LOCKED.CFG", "C:\\WM\\OLD.CFG", 0},                 // read-only may be renamed
        {"C:\\WM\\WM.EXE", "C:\\WM\\DATA\\wm.old", 0},                // moved within the drive
    };
    for (const auto& c : cases) EXPECT_EQ(sim.DosRename(c.from, c.to), c.result) << c.from << " " << c.to;
    EXPECT_EQ(sim.FileBytes("C:\\WM\\OLD.CFG"), "keep");
    EXPECT_EQ(sim.Attr("C:\\WM\\OLD.CFG"), kAttrReadOnly | kAttrArchive);
    EXPECT_EQ(sim.FileBytes("C:\\WM\\DATA\\WM.OLD"), "program");
    EXPECT_EQ(sim.ListDir("C:\\WM"), (std::vector<std::string>{"DATA", "OLD.CFG"}));
}

TEST_F(Files, ReadOnlyDriveRefusesEveryChange) {
    sim.SetReadOnlyDrive('C', true);
    EXPECT_EQ(sim.DosCreate("C:\\WM\\NEW", 0), -kErrAccessDenied);
    EXPECT_EQ(sim.DosCreate("C:\\WM\\WM.EXE", 0), -kErrAccessDenied);
    EXPECT_EQ(sim.DosOpen("C:\\WM\\WM.EXE", kOpenReadWrite), -kErrAccessDenied);
    EXPECT_EQ(sim.DosDelete("C:\\WM\\WM.EXE"), -kErrAccessDenied);
    EXPECT_EQ(sim.DosMakeDir("C:\\WM\\NEW"), -kErrAccessDenied);
    EXPECT_EQ(sim.DosRename("C:\\WM\\WM.EXE", "C:\\WM\\X"), -kErrAccessDenied);
    EXPECT_EQ(sim.DosSetAttr("C:\\WM\\WM.EXE", 0), -kErrAccessDenied);
    int16_t h = sim.DosOpen("C:\\WM\\WM.EXE", kOpenRead);
    EXPECT_EQ(Read(h), "program");
    EXPECT_EQ(sim.DosClose(h), 0);
    EXPECT_EQ(sim.ListDir("C:\\WM"), (std::vector<std::string>{"DATA", "LOCKED.CFG", "WM.EXE"}));
    EXPECT_EQ(sim.Attr("C:\\WM\\WM.EXE"), kAttrArchive);
}

TEST_F(Files, DiskFullWritesWhatFits) {
    sim.SetFreeBytes('C', 10);
    int16_t h = sim.DosCreate("C:\\BIG.DAT", kAttrArchive);
    EXPECT_EQ(sim.DosWrite(h, 6, "123456"), 6);
    EXPECT_EQ(sim.FreeBytes('C'), 4u);
    EXPECT_EQ(sim.DosWrite(h, 6, "abcdef"), 4);  // short count, no error
    EXPECT_EQ(sim.DosWrite(h, 6, "ABCDEF"), 0);
    EXPECT_EQ(sim.FreeBytes('C'), 0u);
    EXPECT_EQ(sim.DosSeek(h, 2, 0), 2);
    EXPECT_EQ(sim.DosWrite(h, 3, "xyz"), 3);  // overwriting needs no space
    EXPECT_EQ(sim.DosSeek(h, 100, 0), 100);
    EXPECT_EQ(sim.DosWrite(h, 1, "z"), 0);  // not even the gap fits
    EXPECT_EQ(sim.FileBytes("C:\\BIG.DAT"), "12xyz6abcd");
    EXPECT_EQ(sim.DosSeek(h, 4, 0), 4);
    EXPECT_EQ(sim.DosWrite(h, 0, ""), 0);  // truncating gives space back
    EXPECT_EQ(sim.FreeBytes('C'), 6u);
    EXPECT_EQ(sim.DosClose(h), 0);
    EXPECT_EQ(sim.DosDelete("C:\\WM\\WM.EXE"), 0);  // so does deleting
    EXPECT_EQ(sim.FreeBytes('C'), 13u);
    h = sim.DosCreate("C:\\BIG.DAT", 0);  // and truncating by create
    EXPECT_EQ(sim.FreeBytes('C'), 17u);
    EXPECT_EQ(sim.DosClose(h), 0);
}

TEST_F(Files, WholeClustersAreUsedUpAndGivenBackAsOnFat) {
    sim.SetGeometry('C', 2, 512);  // 1,024-byte clusters
    sim.AllocateWholeClusters('C');
    sim.SetFreeBytes('C', 3 * 1024 + 100);  // what is not a whole cluster cannot be used
    int16_t h = sim.DosCreate("C:\\A.DAT", kAttrArchive);
    EXPECT_EQ(sim.DosWrite(h, 1, "x"), 1);
    DiskFree f{};
    ASSERT_TRUE(sim.DosFreeSpace(0, f));
    EXPECT_EQ(f.freeClusters, 2);  // one byte holds a cluster
    EXPECT_EQ(sim.DosWrite(h, 1023, std::string(1023, 'y').data()), 1023);  // the rest of it is free to fill
    ASSERT_TRUE(sim.DosFreeSpace(0, f));
    EXPECT_EQ(f.freeClusters, 2);
    const std::string big(3000, 'z');
    EXPECT_EQ(sim.DosWrite(h, 3000, big.data()), 2048);  // stops where the free clusters end
    ASSERT_TRUE(sim.DosFreeSpace(0, f));
    EXPECT_EQ(f.freeClusters, 0);
    EXPECT_EQ(sim.DosClose(h), 0);
    EXPECT_EQ(sim.FileBytes("C:\\A.DAT")->size(), 3072u);
    EXPECT_EQ(sim.DosDelete("C:\\A.DAT"), 0);  // deleting gives every cluster back
    ASSERT_TRUE(sim.DosFreeSpace(0, f));
    EXPECT_EQ(f.freeClusters, 3);
    EXPECT_EQ(sim.FreeBytes('C'), 3u * 1024 + 100);
}

TEST_F(Files, FreeSpaceInClustersClampedTo16Bits) {
    sim.AddDrive('D', 0);
    struct Case {
        uint64_t freeBytes;
        uint16_t sectors, bytes;
        uint16_t freeClusters, totalClusters;  // the files on C: hold 11 bytes
    } cases[] = {
        {100'000'000, 8, 512, 24414, 24414},
        {4096 * 3 + 4095, 8, 512, 3, 4},
        {4096 * 70000ull, 8, 512, 65535, 65535},
        {1'000'000, 1, 512, 1953, 1953},
        {5000, 4, 1024, 1, 1},
    };
    for (const auto& c : cases) {
        sim.SetFreeBytes('C', c.freeBytes);
        sim.SetGeometry('C', c.sectors, c.bytes);
        DiskFree f{};
        ASSERT_TRUE(sim.DosFreeSpace(3, f));
        EXPECT_EQ(f.sectorsPerCluster, c.sectors);
        EXPECT_EQ(f.bytesPerSector, c.bytes);
        EXPECT_EQ(f.freeClusters, c.freeClusters) << c.freeBytes;
        EXPECT_EQ(f.totalClusters, c.totalClusters) << c.freeBytes;
    }
    DiskFree f{};
    ASSERT_TRUE(sim.DosFreeSpace(0, f));  // the current drive is C:
    EXPECT_EQ(f.freeClusters, 1);
    ASSERT_TRUE(sim.DosFreeSpace(4, f));
    EXPECT_EQ(f.freeClusters, 0);
    EXPECT_FALSE(sim.DosFreeSpace(5, f));  // E: is absent
    EXPECT_EQ(f.sectorsPerCluster, 0xFFFF);

    sim.SetDiskFree('D', DiskFree{2, 77, 256, 99});
    ASSERT_TRUE(sim.DosFreeSpace(4, f));
    EXPECT_EQ(f.sectorsPerCluster, 2);
    EXPECT_EQ(f.freeClusters, 77);
    EXPECT_EQ(f.bytesPerSector, 256);
    EXPECT_EQ(f.totalClusters, 99);
    sim.SetDiskFree('D', std::nullopt);
    ASSERT_TRUE(sim.DosFreeSpace(4, f));
    EXPECT_EQ(f.freeClusters, 0);
}

TEST_F(Files, DatesFromTheClockOrFromTheHandle) {
    sim.SetClock(kDate, kTime);
    int16_t h = sim.DosCreate("C:\\WM\\NEW.TXT", kAttrArchive);
    EXPECT_EQ(sim.FileDate("C:\\WM\\NEW.TXT"), kDate);
    EXPECT_EQ(sim.FileTime("C:\\WM\\NEW.TXT"), kTime);
    sim.SetClock(kDate + 1, kTime + 1);
    EXPECT_EQ(sim.DosWrite(h, 1, "x"), 1);
    EXPECT_EQ(sim.FileDate("C:\\WM\\NEW.TXT"), kDate);  // recorded at close
    EXPECT_EQ(sim.DosClose(h), 0);
    EXPECT_EQ(sim.FileDate("C:\\WM\\NEW.TXT"), kDate + 1);
    EXPECT_EQ(sim.FileTime("C:\\WM\\NEW.TXT"), kTime + 1);

    // Reading alone leaves the date; 57h on a handle wins over a write.
    sim.SetClock(kDate + 2, kTime + 2);
    h = sim.DosOpen("C:\\WM\\WM.EXE", kOpenRead);
    EXPECT_EQ(sim.DosClose(h), 0);
    EXPECT_EQ(sim.FileDate("C:\\WM\\WM.EXE"), 0x2021);
    h = sim.DosOpen("C:\\WM\\WM.EXE", kOpenReadWrite);
    EXPECT_EQ(sim.DosSetFileTime(h, 0x43C0, 0x2052), 0);
    EXPECT_EQ(sim.DosWrite(h, 1, "P"), 1);
    EXPECT_EQ(sim.FileDate("C:\\WM\\WM.EXE"), 0x2021);
    EXPECT_EQ(sim.DosClose(h), 0);
    EXPECT_EQ(sim.FileDate("C:\\WM\\WM.EXE"), 0x2052);
    EXPECT_EQ(sim.FileTime("C:\\WM\\WM.EXE"), 0x43C0);

    EXPECT_EQ(sim.DosMakeDir("C:\\WM\\D2"), 0);
    EXPECT_EQ(sim.FileDate("C:\\WM\\D2"), kDate + 2);
}

TEST_F(Files, AnOpenFileSurvivesItsDeletion) {
    int16_t h = sim.DosOpen("C:\\WM\\WM.EXE", kOpenRead);
    EXPECT_EQ(sim.DosDelete("C:\\WM\\WM.EXE"), 0);
    EXPECT_FALSE(sim.Exists("C:\\WM\\WM.EXE"));
    EXPECT_EQ(Read(h), "program");
    EXPECT_EQ(sim.DosClose(h), 0);
}

}  // namespace
}  // namespace wm::sim
