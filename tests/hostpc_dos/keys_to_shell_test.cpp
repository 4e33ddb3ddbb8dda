// The keys left in the BIOS ring at exit, offered to the user's shell on a
// pseudo-terminal: typed into its input where the system allows, else
// printed; preceded by a change of directory when the program ended
// elsewhere; never with the Enter.
#include <fcntl.h>
#include <pty.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include "hostpc_dos/fixture.h"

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
// nothing), the ring filled, then the offer made as at exit.
Offer OfferOnPty(const std::string& startDir, const std::string& finalDir, const std::vector<RingKey>& keys,
                 uint16_t head = wm::kBdaKeyRingStart) {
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
        pc.OfferTypeAhead();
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

using HostTypeAheadTest = HostDosTest;

TEST_F(HostTypeAheadTest, TheKeysAreTypedWithTheChangeOfDirectoryAndNoEnter) {
    MakeDir("Mail/it's here");
    Env("WM_TYPEAHEAD", std::nullopt);
    const std::string command = "cd " + Quoted(Host("Mail/it's here")) + " && WM";
    const Offer moved = OfferOnPty(dir_, OnC(Host("MAIL\\IT'S HERE")), Keys("WM\r"));
    const Offer stayed = OfferOnPty(dir_, "", Keys("WM\r"));
    if (TypingAllowed()) {
        EXPECT_EQ(moved.typed, command);
        EXPECT_EQ(stayed.typed, "WM");
        EXPECT_EQ(moved.shown.find(kLead), std::string::npos) << moved.shown;
    } else {
        EXPECT_EQ(moved.typed, "");
        EXPECT_EQ(Line(moved.shown), kLead + command);
        EXPECT_EQ(Line(stayed.shown), std::string(kLead) + "WM");
    }
}

TEST_F(HostTypeAheadTest, WhereTypingIsRefusedTheCommandIsPrintedSafeToPaste) {
    MakeDir("odd $(echo no) `dir` \"x\" it's");
    Env("WM_TYPEAHEAD", "print");
    const std::string folder = Host("odd $(echo no) `dir` \"x\" it's");
    const Offer offer = OfferOnPty(dir_, OnC(folder), Keys("pwd\r"));
    EXPECT_EQ(offer.typed, "");
    const std::string line = Line(offer.shown);
    ASSERT_EQ(line.rfind(kLead, 0), 0u) << line;
    // Pasted into a shell, it goes to that folder and runs the keys there.
    const std::string pasted = line.substr(sizeof kLead - 1);
    EXPECT_EQ(pasted, "cd " + Quoted(folder) + " && pwd");
    FILE* sh = popen(("/bin/sh -c " + Quoted(pasted)).c_str(), "r");
    ASSERT_NE(sh, nullptr);
    char out[8192] = {};
    size_t n = fread(out, 1, sizeof out - 1, sh);
    pclose(sh);
    EXPECT_EQ(std::string(out, n), folder + "\n");
}

TEST_F(HostTypeAheadTest, AFolderWithAControlCharacterIsNeverTyped) {
    MakeDir("line\nbreak");
    Env("WM_TYPEAHEAD", std::nullopt);
    const Offer offer = OfferOnPty(dir_, OnC(Host("line\nbreak")), Keys("WM\r"));
    EXPECT_EQ(offer.typed, "");
    EXPECT_EQ(Line(offer.shown), kLead + ("cd " + Quoted(Host("line?break")) + " && WM"));
}

TEST_F(HostTypeAheadTest, OnlyPrintableCharactersUpToTheFirstEnterAreOffered) {
    Env("WM_TYPEAHEAD", "print");
    const std::pair<std::vector<RingKey>, std::string> cases[] = {
        {{{0, 0x3B}, {'W', 0x11}, {7, 0}, {'M', 0x32}, {'\r', 0x1C}, {'X', 0x2D}}, "WM"},  // F1, a bell, after Enter
        {{{'a', 0}, {'\t', 0}, {'b', 0}, {127, 0}, {0xE9, 0}}, "ab"},                      // no Enter at all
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

}  // namespace
}  // namespace wm::test
