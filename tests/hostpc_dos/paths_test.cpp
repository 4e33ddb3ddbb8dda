// DOS paths on the host: case-insensitive resolution, both separators, names
// created as given, mapped drives with their own current directories, the
// program's own path and the command tail.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hostpc_dos/fixture.h"

namespace wm::test {
namespace {

using HostPathsTest = HostDosTest;

TEST_F(HostPathsTest, EveryComponentResolvesWhateverItsCaseAndSeparators) {
    Put("Mail/Sub/File.Txt", "found");
    Start({}, Host("Mail"));
    const std::string base = OnC(dir_);
    const std::string found[] = {
        base + "\\Mail\\Sub\\File.Txt",     base + "\\MAIL\\SUB\\FILE.TXT",    base + "/mail/sub/file.txt",
        base + "\\mAiL/Sub\\fILE.txt",      "SUB\\FILE.TXT",                    "sub/file.txt",
        ".\\SUB\\.\\FILE.TXT",              "..\\MAIL\\SUB\\FILE.TXT",          "C:SUB\\FILE.TXT",
        base.substr(2) + "\\MAIL\\SUB\\FILE.TXT",  // from the current drive's root
    };
    for (const auto& path : found) EXPECT_EQ(ReadThroughDos(path), "found") << path;

    const std::pair<std::string, int> missing[] = {
        {base + "\\MAIL\\SUB\\NOPE.TXT", 2},    // the folder is there, the file is not
        {base + "\\MAIL\\NOPE\\FILE.TXT", 3},   // a folder is missing
        {base + "\\MAIL\\\\SUB\\FILE.TXT", 3},  // an empty component
        {base + "\\MAIL\\SUB\\FILE.TXT\\", 3},  // a trailing separator
        {base + "\\MAIL\\SUB\\FILE.TXT\\X", 3}, // a file used as a folder
        {"Q:\\FILE.TXT", 3},                    // no such drive
        {"SUB\\FILE.*", 2},                     // a wildcard outside a search
        {"S?B\\FILE.TXT", 3},
    };
    for (const auto& [path, error] : missing) EXPECT_EQ(ReadThroughDos(path), "error " + std::to_string(error)) << path;
}

TEST_F(HostPathsTest, TheExactSpellingWinsElseTheFirstByName) {
    Put("README", "upper");
    Put("ReadMe", "mixed");
    Put("readme", "lower");
    Put("Notes.txt", "notes");
    Put("NOTES.TXT.bak", "backup");
    Start();
    const std::pair<const char*, const char*> cases[] = {
        {"README", "upper"}, {"ReadMe", "mixed"}, {"readme", "lower"},
        {"rEADME", "upper"},  // no exact spelling: "README" sorts first
        {"NOTES.TXT", "notes"},
    };
    for (const auto& [name, content] : cases) EXPECT_EQ(ReadThroughDos(name), content) << name;
}

TEST_F(HostPathsTest, NewNamesAreCreatedAsGivenInTheFoldersFound) {
    MakeDir("Mail");
    Put("Mail/Old.Dat", "old content");
    Start();
    ASSERT_EQ(pc_.DosMakeDir((Dos("MAIL") + "\\NewDir").c_str()), 0);
    int16_t h = pc_.DosCreate((Dos("mail") + "\\NEWDIR\\New File.DAT").c_str(), wm::kAttrArchive);
    ASSERT_GE(h, 5);
    EXPECT_EQ(pc_.DosWrite(h, 3, "new"), 3);
    EXPECT_EQ(pc_.DosClose(h), 0);
    // An existing file is cut, not joined by a second spelling.
    h = pc_.DosCreate((Dos("MAIL") + "\\OLD.DAT").c_str(), wm::kAttrArchive);
    ASSERT_GE(h, 5);
    EXPECT_EQ(pc_.DosClose(h), 0);

    EXPECT_EQ(List("Mail"), (std::vector<std::string>{"NewDir", "Old.Dat"}));
    EXPECT_EQ(Bytes("Mail/NewDir/New File.DAT"), "new");
    EXPECT_EQ(Bytes("Mail/Old.Dat"), "");
}

TEST_F(HostPathsTest, TheCurrentDirectoryIsReportedInTheHostsSpelling) {
    MakeDir("Mail/Sub Dir");
    Start();
    EXPECT_EQ(pc_.DosCurrentDrive(), 2);
    EXPECT_EQ(CurrentDir(), OnC(dir_).substr(3));
    ASSERT_EQ(pc_.DosChangeDir("MAIL\\SUB DIR"), 0);
    EXPECT_EQ(CurrentDir(), OnC(dir_).substr(3) + "\\Mail\\Sub Dir");
    EXPECT_EQ(CurrentDir(3), CurrentDir()) << "drive 3 is C:";
    ASSERT_EQ(pc_.DosChangeDir(".."), 0);
    EXPECT_EQ(CurrentDir(), OnC(dir_).substr(3) + "\\Mail");
    ASSERT_EQ(pc_.DosChangeDir("C:\\"), 0);
    EXPECT_EQ(CurrentDir(), "");
    EXPECT_EQ(pc_.DosChangeDir(".."), -3) << "nothing above the root";
    EXPECT_EQ(CurrentDir(), "");
}

// Names outside ASCII: the installer's code page 437 bytes are the host's
// UTF-8. A folder made as "\x9aber" is "Über" on the host; the current
// directory comes back in code page 437; a host name code page 437 cannot
// spell (Japanese here) keeps its bytes and so still finds itself.
TEST_F(HostPathsTest, NamesOutsideAsciiAreCodePage437ForDosAndUtf8OnTheHost) {
    MakeDir("\u65e5\u672c");
    Put("\u00e9t\u00e9.txt", "summer");
    Start();
    ASSERT_EQ(pc_.DosMakeDir("\x9a" "ber"), 0);
    EXPECT_EQ(List(""), (std::vector<std::string>{"\u00dc" "ber", "\u00e9t\u00e9.txt", "\u65e5\u672c"}));
    EXPECT_EQ(ReadThroughDos("\x82t\x82.TXT"), "summer");
    EXPECT_EQ(ReadThroughDos("\u00e9t\u00e9.txt"), "summer") << "the host's own spelling still finds it";
    ASSERT_EQ(pc_.DosChangeDir("\x9a" "BER"), 0);
    EXPECT_EQ(CurrentDir(), OnC(dir_).substr(3) + "\\\x9a" "ber");
    ASSERT_EQ(pc_.DosChangeDir("..\\\u65e5\u672c"), 0);
    EXPECT_EQ(CurrentDir(), OnC(dir_).substr(3) + "\\\u65e5\u672c");
    const std::string back = "C:\\" + CurrentDir();
    ASSERT_EQ(pc_.DosChangeDir(back.c_str()), 0) << "the reported directory names itself";
    int16_t h = pc_.DosCreate("\x8e.DAT", wm::kAttrArchive);  // A with diaeresis
    ASSERT_GE(h, 5);
    EXPECT_EQ(pc_.DosClose(h), 0);
    EXPECT_EQ(List("\u65e5\u672c"), (std::vector<std::string>{"\u00c4.DAT"}));
}

TEST_F(HostPathsTest, MappedDrivesKeepTheirOwnCurrentDirectories) {
    MakeDir("ddir/Sub");
    Put("ddir/Sub/X.TXT", "on d");
    Put("cdir/X.TXT", "on c");
    Env("WM_DRIVE_D", Host("ddir"));
    Env("WM_DRIVE_E", Host("missing"));  // a folder that is not there: no drive
    Start({}, Host("cdir"));

    EXPECT_EQ(pc_.DosCurrentDrive(), 2);
    EXPECT_EQ(CurrentDir(4), "");
    EXPECT_EQ(ReadThroughDos("D:\\SUB\\X.TXT"), "on d");
    // Changing D:'s directory leaves the current drive alone.
    ASSERT_EQ(pc_.DosChangeDir("D:SUB"), 0);
    EXPECT_EQ(CurrentDir(4), "Sub");
    EXPECT_EQ(ReadThroughDos("X.TXT"), "on c");
    EXPECT_EQ(ReadThroughDos("D:X.TXT"), "on d");

    pc_.DosSelectDrive(3);
    EXPECT_EQ(pc_.DosCurrentDrive(), 3);
    EXPECT_EQ(ReadThroughDos("X.TXT"), "on d");
    EXPECT_EQ(CurrentDir(3), OnC(Host("cdir")).substr(3)) << "C: kept its directory";
    EXPECT_EQ(pc_.DosChangeDir("\\.."), -3) << "D: ends at its folder";
    EXPECT_EQ(ReadThroughDos("D:\\..\\cdir\\X.TXT"), "error 3");

    pc_.DosSelectDrive(4);  // E: is absent
    EXPECT_EQ(pc_.DosCurrentDrive(), 3);
    EXPECT_EQ(CurrentDir(5), "error 15");
    EXPECT_EQ(ReadThroughDos("E:\\X.TXT"), "error 3");
}

TEST_F(HostPathsTest, StartingInsideAMappedFolderStartsOnThatDrive) {
    MakeDir("ddir/Inner/Deeper");
    Env("WM_DRIVE_D", Host("ddir"));
    Env("WM_DRIVE_F", Host("ddir/Inner"));  // the deepest folder that holds the start wins
    Start({}, Host("ddir/Inner/Deeper"));
    EXPECT_EQ(pc_.DosCurrentDrive(), 5);
    EXPECT_EQ(CurrentDir(), "Deeper");
    EXPECT_EQ(CurrentDir(4), "") << "the other mapped drive starts at its root";
    EXPECT_EQ(CurrentDir(3), OnC(Host("ddir/Inner/Deeper")).substr(3));
}

TEST_F(HostPathsTest, TheProgramPathIsTheRunningFileOnItsDrive) {
    const std::string exe = RealPath("/proc/self/exe");
    const std::string folder = exe.substr(0, exe.rfind('/'));
    Start();
    ASSERT_NE(pc_.ProgramPath(), nullptr);
    EXPECT_EQ(std::string(pc_.ProgramPath()), OnC(exe));

    Env("WM_DRIVE_P", folder);
    Start();
    ASSERT_NE(pc_.ProgramPath(), nullptr);
    EXPECT_EQ(std::string(pc_.ProgramPath()), "P:\\" + exe.substr(folder.size() + 1));
    // It names the file that runs: a search finds it with its size.
    wm::FindData dta;
    ASSERT_EQ(pc_.DosFindFirst(pc_.ProgramPath(), wm::kAttrArchive, dta), 0);
    EXPECT_EQ(dta.size, std::filesystem::file_size(exe));
}

TEST_F(HostPathsTest, TheCommandTailHoldsTheArgumentsWords) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{""}, ""},
        {{"   ", "\t"}, ""},
        {{"x"}, " x"},
        {{"/?"}, " /?"},
        {{"a b", "", "c"}, " a b c"},
        {{std::string(130, ' '), "late"}, " late"},
        {{std::string(200, 'w')}, " " + std::string(125, 'w')},
    };
    for (const auto& [args, tail] : cases) {
        Start(args);
        uint8_t length = 0;
        const uint8_t* bytes = pc_.CommandTail(length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), tail);
        EXPECT_EQ(bytes[length], '\r');
    }
}

TEST_F(HostPathsTest, ComspecComesFromTheEnvironmentElseNamesTheBuiltInInterpreter) {
    Env("COMSPEC", std::nullopt);
    Env("WM_TEST_VARIABLE", "value");
    Start();
    EXPECT_STREQ(pc_.GetEnv("COMSPEC"), "C:\\<HOST>\\COMMAND.COM");
    EXPECT_STREQ(pc_.GetEnv("WM_TEST_VARIABLE"), "value");
    EXPECT_EQ(pc_.GetEnv("WM_NO_SUCH_VARIABLE"), nullptr);
    Env("COMSPEC", "/bin/true");
    EXPECT_STREQ(pc_.GetEnv("COMSPEC"), "/bin/true");
}

// A writable host folder is a fixed disk and no CD-ROM; an absent drive is
// invalid for 4408h.
TEST_F(HostPathsTest, WritableFoldersAreFixedDisksAndNoCdRoms) {
    MakeDir("ddir");
    Env("WM_DRIVE_D", Host("ddir"));
    Start();
    EXPECT_EQ(pc_.DosDriveRemovable(0), 1);
    EXPECT_EQ(pc_.DosDriveRemovable(3), 1);
    EXPECT_EQ(pc_.DosDriveRemovable(4), 1);
    EXPECT_EQ(pc_.DosDriveRemovable(5), -15) << "E: is absent";
    EXPECT_FALSE(pc_.CdRomDrive(2));
    EXPECT_FALSE(pc_.CdRomDrive(3));
    EXPECT_FALSE(pc_.CdRomDrive(4));
}

// A read-only mount answers as a CD-ROM (MSCDEX's drives), which 4408h
// cannot tell about. The mount is made in a child with a mount namespace of
// its own, so nothing outside the test sees it; where the process may not
// make one (an ordinary user), the test says so and skips.
TEST_F(HostPathsTest, AReadOnlyMountAnswersAsACdRom) {
    MakeDir("disc");
    MakeDir("ro");
    Env("WM_DRIVE_D", Host("ro"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(Host("disc").c_str(), Host("ro").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, Host("ro").c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            _exit(2);
        Start();
        const bool cd = pc_.CdRomDrive(3) && pc_.DosDriveRemovable(4) == -kErrInvalidFunction;
        const bool c = !pc_.CdRomDrive(2) && pc_.DosDriveRemovable(3) == 1;
        _exit(cd && c ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no mount namespace for this process (needs root)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "D: on a read-only mount is a CD-ROM, C: a fixed disk";
}

}  // namespace
}  // namespace wm::test
