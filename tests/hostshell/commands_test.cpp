// The installer's commands on the host, given to the interpreter COMSPEC
// names by default: PKZIP is carried out with the system's zip, any other
// program is the product's own from the current directory.
#include <stdio.h>
#include <sys/wait.h>

#include <set>

#include "harness/needs.h"
#include "hostpc_dos/fixture.h"
#include "hostshell/host_commands.h"

namespace wm::test {
namespace {

class HostCommandsTest : public HostDosTest {
protected:
    void SetUp() override {
        HostDosTest::SetUp();
        Env("COMSPEC", std::nullopt);
    }
    // Started as the shell starts the installer: its commands installed.
    void Start(const std::vector<std::string>& args = {}, const std::string& cwd = "") {
        HostDosTest::Start(args, cwd);
        host::InstallCommands(pc_);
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

TEST_F(HostCommandsTest, PkzipArchivesExactlyTheFilesTheDosPatternsMatch) {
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
TEST_F(HostCommandsTest, PkzipNeverFollowsALink) {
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

TEST_F(HostCommandsTest, WithoutZipOnThePathPkzipFailsQuietly) {
    Put("A.AUT", "a");
    MakeDir("emptybin");
    Env("PATH", Host("emptybin"));
    Start();
    EXPECT_EQ(Exec("/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL"), -2);
    EXPECT_EQ(List(), (std::vector<std::string>{"A.AUT", "emptybin"}));
}

TEST_F(HostCommandsTest, TheProductsProgramRunsFromTheCurrentDirectory) {
    Put("Install/Wm.Exe", kRecorder, 0755);
    Start();
    ASSERT_EQ(pc_.DosChangeDir("INSTALL"), 0);
    EXPECT_EQ(Exec("/c WM EXPORT WENDMOR.AUT >NUL"), 0);
    EXPECT_EQ(Bytes("Install/ran.txt"),
              "args:EXPORT WENDMOR.AUT\ncwd:" + Host("Install") + "\nfds:/dev/null /dev/null /dev/null\n");
    EXPECT_EQ(std::filesystem::current_path(), dir_) << "the installer's own working directory is kept";
}

TEST_F(HostCommandsTest, TheProductsProgramIsLookedForNowhereElse) {
    Put("Wm.Exe", kRecorder, 0755);             // in the parent folder
    Put("bin/WM.EXE", kRecorder, 0755);         // on PATH
    Put("Install/wm", kRecorder, 0755);         // a host program without the extension
    Put("Install/Sub/WM.EXE", kRecorder, 0755); // below
    Env("PATH", Host("bin") + ":" + getenv("PATH"));
    Start({}, Host("Install"));
    EXPECT_EQ(Exec("/c WM EXPORT WENDMOR.AUT >NUL"), -2);
    for (const char* folder : {"", "bin/", "Install/", "Install/Sub/"}) EXPECT_FALSE(Exists(std::string(folder) + "ran.txt")) << folder;
}

// As COMMAND.COM finds a program: .COM before .EXE, and a name given with
// its extension as it is; a directory is no program.
TEST_F(HostCommandsTest, ANameWithoutExtensionIsTriedAsComThenExe) {
    const char kSays[] = "#!/bin/sh\necho \"$0\" > ran.txt\n";
    Put("wm.com", kSays, 0755);
    Put("WM.EXE", kSays, 0755);
    MakeDir("TOOL.COM");
    Put("TOOL.EXE", kSays, 0755);
    Start();
    const std::pair<const char*, std::string> cases[] = {
        {"/c WM EXPORT", "wm.com"},
        {"/c WM.EXE EXPORT", "WM.EXE"},
        {"/c TOOL", "TOOL.EXE"},
    };
    for (const auto& [tail, ran] : cases) {
        ASSERT_EQ(Exec(tail), 0) << tail;
        EXPECT_EQ(Bytes("ran.txt"), Host(ran) + "\n") << tail;
    }
}

TEST_F(HostCommandsTest, OnlyWhatTheHostCanExecuteIsStarted) {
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

TEST_F(HostCommandsTest, TheBuiltInInterpreterTakesOnlyWhatItCanCarryOut) {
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

}  // namespace
}  // namespace wm::test
