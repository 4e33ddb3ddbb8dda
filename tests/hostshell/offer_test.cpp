// What the host's shell offers after the end, on a pseudo-terminal: the keys
// left in the BIOS ring, or the product's command where the run created its
// program, typed into the shell's input where the system allows, else
// printed, as a command that starts the installed program; preceded by a
// change of directory when the program ended elsewhere; never with the
// Enter. Before it, why no backup was made.
#include <fcntl.h>
#include <pty.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <functional>

#include "hostpc_dos/fixture.h"
#include "hostshell/host_commands.h"
#include "hostshell/host_shell.h"

namespace wm::test {
namespace {

struct RingKey {
    uint8_t ch, scan;
};

// Fills the 16-slot ring from slot offset `head` on, wrapping as the BIOS does.
void FillRing(uint8_t* bda, const std::vector<RingKey>& keys, uint16_t head = wm::kBdaKeyRingStart) {
    wm::PutLe16(bda + wm::kBdaKeyHead, head);
    uint16_t at = head;
    for (const RingKey& k : keys) {
        bda[at] = k.ch;
        bda[at + 1] = k.scan;
        at = uint16_t(at + 2 == wm::kBdaKeyRingEnd ? wm::kBdaKeyRingStart : at + 2);
    }
    wm::PutLe16(bda + wm::kBdaKeyTail, at);
}

std::vector<RingKey> Keys(const std::string& chars) {
    std::vector<RingKey> keys;
    for (char c : chars) keys.push_back({uint8_t(c), 0});
    return keys;
}

struct Offer {
    std::string typed;  // what the shell reads next from the terminal
    std::string shown;  // what appeared on the terminal
};

// Runs the DOS side in a child whose controlling terminal is a fresh
// pseudo-terminal: started in startDir, changed to finalDir (a DOS path, or
// nothing), the ring filled, `more` done, then the end as at exit with `code`.
Offer OfferOnPty(const std::string& startDir, const std::string& finalDir, const std::vector<RingKey>& keys,
                 uint16_t head = wm::kBdaKeyRingStart, const std::function<void(wm::host::HostPc&)>& more = {},
                 uint8_t code = 0) {
    int queue[2];
    EXPECT_EQ(pipe(queue), 0);
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        close(queue[0]);
        if (chdir(startDir.c_str()) != 0) _exit(2);
        wm::host::HostPc pc;
        char name[] = "wminstall";
        char* argv[] = {name, nullptr};
        pc.StartDos(1, argv);
        if (!finalDir.empty() && pc.DosChangeDir(finalDir.c_str()) != 0) _exit(3);
        FillRing(pc.BiosDataArea(), keys, head);
        if (more) more(pc);
        wm::host::OfferAfterRun(pc, code, "WM");
        // The input queue as the shell would get it, taken without waiting.
        termios t;
        tcgetattr(0, &t);
        t.c_lflag &= ~tcflag_t(ICANON | ECHO);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &t);
        char buf[8192];
        ssize_t n = read(0, buf, sizeof buf);
        if (n > 0 && write(queue[1], buf, size_t(n)) != n) _exit(4);
        _exit(0);
    }
    close(queue[1]);
    Offer offer;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) offer.shown.append(buf, size_t(n));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    for (ssize_t n; (n = read(queue[0], buf, sizeof buf)) > 0;) offer.typed.append(buf, size_t(n));
    close(queue[0]);
    close(master);
    return offer;
}

// Whether this system lets a program type into its own terminal.
bool TypingAllowed() {
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        char c = ' ';
        int tty = open("/dev/tty", O_RDWR);
        _exit(tty >= 0 && ioctl(tty, TIOCSTI, &c) == 0 ? 0 : 1);
    }
    char buf[256];
    while (read(master, buf, sizeof buf) > 0) {
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The printed line without the line end the terminal may have expanded.
std::string Line(const std::string& shown) {
    std::string line = shown;
    EXPECT_FALSE(line.empty() || line.back() != '\n') << "the line is ended: " << shown;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

const char kLead[] = "To start Wendmoor: ";

// A host program standing in for the product: says where it was started and with what.
const char kProduct[] = "#!/bin/sh\nprintf 'started in %s with [%s]\\n' \"$(pwd)\" \"$*\"\n";

// What the offered command does when the user presses Enter: run by a shell
// in the start folder, its output.
std::string RunOffered(const std::string& startDir, const std::string& command) {
    FILE* sh = popen(("cd " + Quoted(startDir) + " && /bin/sh -c " + Quoted(command) + " 2>&1").c_str(), "r");
    if (sh == nullptr) return "<no shell>";
    char out[8192] = {};
    size_t n = fread(out, 1, sizeof out - 1, sh);
    pclose(sh);
    return std::string(out, n);
}

// The command offered: typed where the system allows it, else printed after
// the lead. Checks that it was one or the other and nothing more.
std::string Offered(const Offer& offer) {
    if (!offer.typed.empty()) {
        EXPECT_EQ(offer.shown.find(kLead), std::string::npos) << offer.shown;
        return offer.typed;
    }
    const std::string line = Line(offer.shown);
    EXPECT_EQ(line.rfind(kLead, 0), 0u) << line;
    return line.substr(std::min(line.size(), sizeof kLead - 1));
}

using HostTypeAheadTest = HostDosTest;

// Pressing Enter on what is offered starts the installed WM.EXE, wherever
// the shell stands: from the folder the installer was started in, with the
// change of directory; from the installation folder itself, without it.
// Odd characters in the folder, control characters included, are quoted so
// that the shell takes them as they are.
TEST_F(HostTypeAheadTest, TheOfferedCommandStartsTheInstalledProgram) {
    Env("WM_TYPEAHEAD", std::nullopt);
    const bool typing = TypingAllowed();
    for (const std::string folder : {"Mail/it's here", "odd $(echo no) `dir` \"x\" %s", "line\nbreak\t"}) {
        Put(folder + "/WM.EXE", kProduct, 0755);
        const std::string host = Host(folder);
        const Offer moved = OfferOnPty(dir_, OnC(host), Keys("WM\r"));
        EXPECT_EQ(moved.typed.empty(), !typing) << folder;
        const std::string command = Offered(moved);
        EXPECT_EQ(command.find('\n'), std::string::npos) << "a line end would run it at once";
        EXPECT_EQ(RunOffered(dir_, command), "started in " + host + " with []\n") << command;
        const Offer stayed = OfferOnPty(host, "", Keys("WM\r"));
        EXPECT_EQ(Offered(stayed), "'./WM.EXE'") << folder;
    }
    EXPECT_EQ(Offered(OfferOnPty(dir_, OnC(Host("Mail/it's here")), Keys("WM\r"))),
              "cd " + Quoted(Host("Mail/it's here")) + " && './WM.EXE'");
}

// Keys typed while the installer worked, still waiting in the terminal's
// input, give way to the typed command instead of garbling it ("dircd ...").
TEST_F(HostTypeAheadTest, KeysTypedMeanwhileGiveWayToTheTypedCommand) {
    Env("WM_TYPEAHEAD", std::nullopt);
    if (!TypingAllowed()) GTEST_SKIP() << "this system lets no program type into its terminal: the command is printed";
    Put("WM.EXE", kProduct, 0755);
    const auto typeAhead = [](wm::host::HostPc&) {
        const int tty = open("/dev/tty", O_RDWR);
        for (const char* p = "dir"; *p != 0; ++p) ioctl(tty, TIOCSTI, p);
        close(tty);
    };
    const Offer offer = OfferOnPty(dir_, "", Keys("WM\r"), wm::kBdaKeyRingStart, typeAhead);
    EXPECT_EQ(offer.typed, "'./WM.EXE'");
}

// A DOS program goes to dosbox on PATH, told to start that file; without
// dosbox, or with nothing this system can run, a plain line says what to do
// and nothing is typed.
TEST_F(HostTypeAheadTest, ADosProgramGoesToDosboxElseALineSaysWhatToRun) {
    Env("WM_TYPEAHEAD", std::nullopt);
    Put("bin/dosbox", "#!/bin/sh\nprintf 'dosbox [%s]\\n' \"$*\"\n", 0755);
    Put("Dos/WM.EXE", std::string("MZ\x90\0\3\0\0\0", 8));
    Put("Text/WM.EXE", kProduct, 0644);  // not executable
    MakeDir("Empty");
    Env("PATH", Host("bin") + ":/usr/bin:/bin");
    EXPECT_EQ(RunOffered(dir_, Offered(OfferOnPty(dir_, OnC(Host("Dos")), Keys("WM\r")))),
              "dosbox [" + Host("Dos/WM.EXE") + "]\n");
    Env("PATH", Host("Empty"));
    const struct {
        const char* folder;
        std::string line;
    } lines[] = {
        {"Dos", "Wendmoor is a DOS program: start " + Host("Dos/WM.EXE") + " on a DOS machine (there is no dosbox on PATH)."},
        {"Text", "Wendmoor cannot be started here: WM in " + Host("Text") + " is no program this system can run."},
        {"Empty", "Wendmoor cannot be started here: WM in " + Host("Empty") + " is no program this system can run."},
    };
    for (const auto& l : lines) {
        const Offer offer = OfferOnPty(dir_, OnC(Host(l.folder)), Keys("WM\r"));
        EXPECT_EQ(offer.typed, "") << l.folder;
        EXPECT_EQ(Line(offer.shown), l.line);
    }
}

// With no keys left (an upgrade: its screen names the command to type), the
// product's command is offered after a run that ended well having created
// the product's program in the folder it ends in; not after a failure, nor
// after a run that created only other files there (a cancel saves the
// settings) or created the program elsewhere: then nothing is said at all.
TEST_F(HostTypeAheadTest, AfterAnUpgradeTheProductsCommandIsOfferedAndAfterACancelNothing) {
    Env("WM_TYPEAHEAD", "print");
    const auto create = [](const std::string& name, const std::string& content) {
        return [name, content](wm::host::HostPc& pc) {
            const int16_t h = pc.DosCreate(name.c_str(), 0);
            pc.DosWrite(h, uint16_t(content.size()), content.data());
            pc.DosClose(h);
        };
    };
    MakeDir("Install");
    const std::string install = OnC(Host("Install"));
    const Offer upgrade = OfferOnPty(dir_, install, {}, wm::kBdaKeyRingStart, create("WM.EXE", kProduct));
    EXPECT_EQ(RunOffered(dir_, Offered(upgrade)), "started in " + Host("Install") + " with []\n");

    const Offer fatal = OfferOnPty(dir_, install, {}, wm::kBdaKeyRingStart, create("WM.EXE", kProduct), 200);
    MakeDir("Elsewhere");
    const Offer elsewhere = OfferOnPty(dir_, install, {}, wm::kBdaKeyRingStart,
                                       create(Dos("Elsewhere/WM.EXE"), kProduct));
    // An earlier installation's program, which this run did not write.
    Put("Install/WM.EXE", kProduct, 0755);
    const Offer cancel = OfferOnPty(dir_, install, {}, wm::kBdaKeyRingStart, create("WENDMOR.INS", "C:\\\r\n\r\n"));
    const Offer nothing = OfferOnPty(dir_, install, {});
    for (const Offer* o : {&fatal, &elsewhere, &cancel, &nothing}) {
        EXPECT_EQ(o->shown, "");
        EXPECT_EQ(o->typed, "");
    }
}

TEST_F(HostTypeAheadTest, OnlyPrintableCharactersUpToTheFirstEnterAreOffered) {
    Env("WM_TYPEAHEAD", "print");
    Put("WM.EXE", kProduct, 0755);
    Put("AB.EXE", kProduct, 0755);
    const std::pair<std::vector<RingKey>, std::string> cases[] = {
        {{{0, 0x3B}, {'W', 0x11}, {7, 0}, {'M', 0x32}, {'\r', 0x1C}, {'X', 0x2D}}, "'./WM.EXE'"},  // F1, a bell, after Enter
        {{{'a', 0}, {'\t', 0}, {'b', 0}, {127, 0}, {0xE9, 0}}, "'./AB.EXE'"},                      // no Enter at all
        {{{'w', 0}, {'m', 0}, {' ', 0}, {'x', 0}, {'\'', 0}, {'\r', 0}}, "'./WM.EXE' 'x'\\'''"},    // an argument
    };
    for (const auto& [keys, offered] : cases) {
        // Placed across the end of the ring, which the reading follows round.
        const Offer offer = OfferOnPty(dir_, "", keys, uint16_t(wm::kBdaKeyRingEnd - 4));
        EXPECT_EQ(Line(offer.shown), kLead + offered);
    }
    for (const auto& keys : {std::vector<RingKey>{}, std::vector<RingKey>{{0, 0x44}, {'\r', 0x1C}}}) {
        const Offer offer = OfferOnPty(dir_, "", keys);
        EXPECT_EQ(offer.shown, "") << "nothing left to offer";
        EXPECT_EQ(offer.typed, "");
    }
}

// Why the upgrade's backup could not be made, on a line of its own after
// the end, before the start command.
TEST_F(HostTypeAheadTest, TheReasonForAMissingBackupIsSaid) {
    Env("WM_TYPEAHEAD", "print");
    Env("COMSPEC", std::nullopt);
    Put("A.AUT", "a");
    Put("bin/zip", "#!/bin/sh\nexit 15\n", 0755);
    MakeDir("nobin");
    const auto backup = [](wm::host::HostPc& pc) {
        wm::host::InstallCommands(pc);
        pc.DosExec(pc.GetEnv("COMSPEC"), "/c PKZIP OLD-CFG.ZIP *.AUT >NUL");
    };
    const std::pair<std::string, std::string> cases[] = {
        {Host("nobin"), "No configuration backup was made: zip is not on PATH."},
        {Host("bin"), "No configuration backup was made: zip ended with exit status 15."},
        {Host("bin") + ":/usr/bin:/bin", "No configuration backup was made: zip ended with exit status 15."},
    };
    for (const auto& [path, note] : cases) {
        Env("PATH", path);
        const Offer offer = OfferOnPty(dir_, "", {}, wm::kBdaKeyRingStart, backup, 0);
        EXPECT_EQ(Line(offer.shown), note);
    }
}

}  // namespace
}  // namespace wm::test
