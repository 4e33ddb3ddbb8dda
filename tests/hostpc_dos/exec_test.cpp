// Programs on the host PC (4Bh): a host program named by its DOS path runs
// with the tail's words as its arguments, in the current DOS directory,
// with /dev/null as its standard streams; a DOS program never runs. The
// interpreter COMSPEC names by default is whatever was installed on the PC.
#include <sys/wait.h>

#include <string>

#include "hostpc/host_dos_exec.h"
#include "hostpc_dos/fixture.h"

namespace wm::test {
namespace {

class HostExecTest : public HostDosTest {
protected:
    void SetUp() override {
        HostDosTest::SetUp();
        Env("COMSPEC", std::nullopt);
    }
};

TEST_F(HostExecTest, AHostProgramRunsInTheCurrentDirectoryWithTheTailsWords) {
    Put("Install/Wm.Exe", kRecorder, 0755);
    Start();
    ASSERT_EQ(pc_.DosChangeDir("INSTALL"), 0);
    EXPECT_EQ(pc_.DosExec("WM.EXE", " EXPORT\tWENDMOR.AUT  "), 0);
    EXPECT_EQ(Bytes("Install/ran.txt"),
              "args:EXPORT WENDMOR.AUT\ncwd:" + Host("Install") + "\nfds:/dev/null /dev/null /dev/null\n");
    EXPECT_EQ(std::filesystem::current_path(), dir_) << "the installer's own working directory is kept";
}

TEST_F(HostExecTest, OnlyAFileTheHostCanExecuteIsRun) {
    const struct {
        std::string content;
        mode_t mode;
        host::ProgramKind kind;
        int16_t exec;
    } cases[] = {
        {kRecorder, 0755, host::ProgramKind::kHost, 0},
        {kRecorder, 0644, host::ProgramKind::kNone, -5},   // not executable
        {std::string("MZ\x90\0\3\0\0\0", 8), 0755, host::ProgramKind::kDos, -5},
        {"ZM", 0755, host::ProgramKind::kDos, -5},
        {"echo no interpreter line\n", 0755, host::ProgramKind::kNone, -5},
    };
    Start();
    for (const auto& c : cases) {
        Put("PROG.EXE", c.content, c.mode);
        std::filesystem::remove(Host("ran.txt"));
        EXPECT_EQ(host::KindOf(Host("PROG.EXE").c_str()), c.kind) << c.content;
        EXPECT_EQ(pc_.DosExec("PROG.EXE", ""), c.exec) << c.content;
        EXPECT_EQ(Exists("ran.txt"), c.exec == 0) << c.content;
    }
    MakeDir("DIR.EXE");
    EXPECT_EQ(host::KindOf(Host("DIR.EXE").c_str()), host::ProgramKind::kNone);
    EXPECT_EQ(pc_.DosExec("DIR.EXE", ""), -2);
    EXPECT_EQ(pc_.DosExec("NONE.EXE", ""), -2);
    EXPECT_EQ(pc_.DosExec("NOWHERE\\PROG.EXE", ""), -3);
}

// A host program run for the shell: the wait status comes back, its start
// is that of every child.
TEST_F(HostExecTest, AHostProgramRunForTheShellGivesItsWaitStatus) {
    Put("Work/quits", "#!/bin/sh\necho \"$*\" > ran.txt\nexit 7\n", 0755);
    Start({}, Host("Work"));
    char arg[] = "one two";
    std::string file = Host("Work/quits");
    char* argv[] = {file.data(), arg, nullptr};
    int status = -1;
    EXPECT_EQ(pc_.RunHostProgram(file.c_str(), argv, status), 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    EXPECT_EQ(Bytes("Work/ran.txt"), "one two\n");
    EXPECT_EQ(pc_.RunHostProgram(Host("Work/none").c_str(), argv, status), -2);
}

// The host path of a DOS path: what exists in the spelling found, a last
// component that does not as given.
TEST_F(HostExecTest, TheHostPathOfADosPath) {
    Put("Mail/Wm.Cfg", "x");
    Start();
    const std::pair<std::string, std::string> cases[] = {
        {"MAIL\\WM.CFG", Host("Mail/Wm.Cfg")},
        {"mail/New.Zip", Host("Mail/New.Zip")},
        {Dos("MAIL"), Host("Mail")},
        {".", dir_},  // the current directory, however long its host path
        {"C:\\", "/"},
    };
    char out[4096];
    for (const auto& [dos, host] : cases) {
        ASSERT_EQ(pc_.HostPath(dos.c_str(), out, sizeof out), 0) << dos;
        EXPECT_EQ(std::string(out), host) << dos;
    }
    EXPECT_EQ(pc_.HostPath("NONE\\X.ZIP", out, sizeof out), -3);
    EXPECT_EQ(pc_.HostPath("MAIL\\WM.CFG", out, Host("Mail/Wm.Cfg").size()), -3) << "one byte too small";
}

// The interpreter COMSPEC names by default gets the tail as it is and gives
// 4Bh's answer; with none installed there is no such program.
TEST_F(HostExecTest, TheDefaultComspecIsTheInstalledInterpreter) {
    static std::string given;
    Start();
    EXPECT_EQ(pc_.DosExec(pc_.GetEnv("COMSPEC"), "/c WM EXPORT >NUL"), -2);
    pc_.SetInterpreter([](host::HostPc&, const char* tail) -> int16_t {
        given = tail;
        return -8;
    });
    EXPECT_EQ(pc_.DosExec(pc_.GetEnv("COMSPEC"), " /c  WM EXPORT >NUL"), -8);
    EXPECT_EQ(given, " /c  WM EXPORT >NUL");
}

TEST_F(HostExecTest, AComspecOfTheEnvironmentIsRunWithTheTailsWords) {
    Put("shells/my shell", kRecorder, 0755);
    Put("Work/A.AUT", "a");
    Env("COMSPEC", Host("shells/my shell"));
    Start({}, Host("Work"));
    EXPECT_EQ(std::string(pc_.GetEnv("COMSPEC")), Host("shells/my shell"));
    EXPECT_EQ(pc_.DosExec(pc_.GetEnv("COMSPEC"), "/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL"), 0);
    EXPECT_EQ(Bytes("Work/ran.txt"), "args:/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL\ncwd:" + Host("Work") +
                                         "\nfds:/dev/null /dev/null /dev/null\n");
    EXPECT_FALSE(Exists("Work/OLD-CFG.ZIP")) << "what it does with the tail is its own business";

    Env("COMSPEC", Host("shells/missing"));
    EXPECT_EQ(pc_.DosExec(pc_.GetEnv("COMSPEC"), "/c WM"), -2);
}

}  // namespace
}  // namespace wm::test
