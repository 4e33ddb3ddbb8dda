// Programs on the host: the built-in interpreter carries out PKZIP with the
// system's zip and the product's own program from the current directory; a
// COMSPEC of the environment is run instead. Children see /dev/null as their
// standard streams and start in the current DOS directory.
#include <stdio.h>
#include <sys/wait.h>

#include <set>

#include "harness/needs.h"
#include "hostpc/host_dos_exec.h"
#include "hostpc_dos/fixture.h"

namespace wm::test {
namespace {

// A script that records how it was started into ran.txt of its working
// directory: its arguments, that directory and its standard streams.
const char kRecorder[] =
    "#!/bin/sh\n"
    "fds=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2)\"\n"
    "printf 'args:%s\\ncwd:%s\\nfds:%s\\n' \"$*\" \"$(pwd)\" \"$fds\" > ran.txt\n";

class HostExecTest : public HostDosTest {
protected:
    void SetUp() override {
        HostDosTest::SetUp();
        Env("COMSPEC", std::nullopt);
    }

    int16_t Exec(const std::string& tail) { return pc_.DosExec(pc_.GetEnv("COMSPEC"), tail.c_str()); }

    // The names an archive holds, sorted; empty when unzip cannot open it.
    std::set<std::string> ZipNames(const std::string& rel) {
        std::set<std::string> names;
        FILE* p = popen(("unzip -Z1 '" + Host(rel) + "' 2>/dev/null").c_str(), "r");
        if (p == nullptr) return names;
        char line[512];
        while (fgets(line, sizeof line, p) != nullptr) {
            std::string name(line);
            if (!name.empty() && name.back() == '\n') name.pop_back();
            names.insert(name);
        }
        int status = pclose(p);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) names.clear();
        return names;
    }
};

TEST_F(HostExecTest, PkzipArchivesExactlyTheFilesTheDosPatternsMatch) {
    if (system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0)
        WM_CANNOT_RUN_HERE("zip and unzip are needed (Debian packages zip, unzip)");
    for (const char* name : {"A.AUT", "b.aut", "X.DSI", "C.TXT", "LONGNAME1.AUT", "my file.aut", "D.AUT/INSIDE.AUT",
                             "DATA/X.WM1", "DATA/Y.TXT"}) {
        Put(name, name);
    }
    Start();
    EXPECT_EQ(Exec("/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL"), 0);
    EXPECT_EQ(ZipNames("OLD-CFG.ZIP"), (std::set<std::string>{"A.AUT", "X.DSI", "b.aut"}));
    EXPECT_EQ(Exec("/c pkzip data.zip DATA\\*.WM? c.txt a.aut >nul"), 0);
    EXPECT_EQ(ZipNames("data.zip"), (std::set<std::string>{"A.AUT", "C.TXT", "X.WM1"})) << "stored without paths";

    EXPECT_EQ(Exec("/c PKZIP NONE.ZIP *.QQQ >NUL"), 0) << "nothing to archive";
    EXPECT_FALSE(Exists("NONE.ZIP"));
}

// zip never reads through a link: links among the files are left out, and
// an archive name that is a link is refused with the reason kept.
TEST_F(HostExecTest, PkzipNeverFollowsALink) {
    if (system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0)
        WM_CANNOT_RUN_HERE("zip and unzip are needed (Debian packages zip, unzip)");
    Put("A.AUT", "mine");
    Put("ELSEWHERE/SECRET.TXT", "secret");
    ASSERT_EQ(symlink(Host("ELSEWHERE/SECRET.TXT").c_str(), Host("SECRET.AUT").c_str()), 0);
    ASSERT_EQ(symlink(Host("ELSEWHERE/NONE.TXT").c_str(), Host("GONE.DSI").c_str()), 0);
    Start();
    EXPECT_EQ(Exec("/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL"), 0);
    EXPECT_EQ(ZipNames("OLD-CFG.ZIP"), (std::set<std::string>{"A.AUT"}));

    ASSERT_EQ(symlink(Host("ELSEWHERE/MADE.ZIP").c_str(), Host("LINKED.ZIP").c_str()), 0);
    EXPECT_EQ(Exec("/c PKZIP LINKED.ZIP *.AUT >NUL"), -5);
    EXPECT_STREQ(host::BackupNote(), "No configuration backup was made: the archive's name is a symbolic link.");
    EXPECT_FALSE(Exists("ELSEWHERE/MADE.ZIP"));
}

TEST_F(HostExecTest, WithoutZipOnThePathPkzipFailsQuietly) {
    Put("A.AUT", "a");
    MakeDir("emptybin");
    Env("PATH", Host("emptybin"));
    Start();
    EXPECT_EQ(Exec("/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL"), -2);
    EXPECT_EQ(List(), (std::vector<std::string>{"A.AUT", "emptybin"}));
}

TEST_F(HostExecTest, TheProductsProgramRunsFromTheCurrentDirectory) {
    Put("Install/Wm.Exe", kRecorder, 0755);
    Start();
    ASSERT_EQ(pc_.DosChangeDir("INSTALL"), 0);
    EXPECT_EQ(Exec("/c WM EXPORT WENDMOR.AUT >NUL"), 0);
    EXPECT_EQ(Bytes("Install/ran.txt"),
              "args:EXPORT WENDMOR.AUT\ncwd:" + Host("Install") + "\nfds:/dev/null /dev/null /dev/null\n");
    EXPECT_EQ(std::filesystem::current_path(), dir_) << "the installer's own working directory is kept";
}

TEST_F(HostExecTest, TheProductsProgramIsLookedForNowhereElse) {
    Put("Wm.Exe", kRecorder, 0755);             // in the parent folder
    Put("bin/WM.EXE", kRecorder, 0755);         // on PATH
    Put("Install/wm", kRecorder, 0755);         // a host program without the extension
    Put("Install/Sub/WM.EXE", kRecorder, 0755); // below
    Env("PATH", Host("bin") + ":" + getenv("PATH"));
    Start({}, Host("Install"));
    EXPECT_EQ(Exec("/c WM EXPORT WENDMOR.AUT >NUL"), -2);
    for (const char* folder : {"", "bin/", "Install/", "Install/Sub/"}) EXPECT_FALSE(Exists(std::string(folder) + "ran.txt")) << folder;
}

TEST_F(HostExecTest, OnlyWhatTheHostCanExecuteIsStarted) {
    const std::pair<std::string, mode_t> cases[] = {
        {kRecorder, 0644},                          // not executable
        {std::string("MZ\x90\0\3\0\0\0", 8), 0755}, // a DOS program
        {"echo no interpreter line\n", 0755},
    };
    for (const auto& [content, mode] : cases) {
        Put("WM.EXE", content, mode);
        Start();
        EXPECT_EQ(Exec("/c WM EXPORT WENDMOR.AUT >NUL"), -5) << content;
        EXPECT_FALSE(Exists("ran.txt"));
    }
}

TEST_F(HostExecTest, TheBuiltInInterpreterTakesOnlyWhatItCanCarryOut) {
    Put("WM.EXE", kRecorder, 0755);
    Start();
    const std::pair<const char*, int16_t> cases[] = {
        {"WM EXPORT", -1},            // no /c
        {"/c WM EXPORT >OUT.TXT", -1},  // a redirection into a file
        {"/c WM EXPORT | MORE", -1},
        {"/c PKZIP -a OLD.ZIP *.AUT", -1},
        {"/c", 0},                    // nothing to do
    };
    for (const auto& [tail, result] : cases) EXPECT_EQ(Exec(tail), result) << tail;
    EXPECT_FALSE(Exists("ran.txt"));
    EXPECT_FALSE(Exists("OUT.TXT"));
}

TEST_F(HostExecTest, AComspecOfTheEnvironmentIsRunWithTheTailsWords) {
    Put("shells/my shell", kRecorder, 0755);
    Put("Work/A.AUT", "a");
    Env("COMSPEC", Host("shells/my shell"));
    Start({}, Host("Work"));
    EXPECT_EQ(std::string(pc_.GetEnv("COMSPEC")), Host("shells/my shell"));
    EXPECT_EQ(Exec("/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL"), 0);
    EXPECT_EQ(Bytes("Work/ran.txt"), "args:/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL\ncwd:" + Host("Work") +
                                         "\nfds:/dev/null /dev/null /dev/null\n");
    EXPECT_FALSE(Exists("Work/OLD-CFG.ZIP")) << "what it does with the tail is its own business";

    Env("COMSPEC", Host("shells/missing"));
    EXPECT_EQ(Exec("/c WM"), -2);
}

}  // namespace
}  // namespace wm::test
