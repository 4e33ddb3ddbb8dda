// The keyboard buffer after exit. DOS keeps the current directory and the
// typed-ahead keys when a program ends, so its command interpreter reads
// them next; a POSIX shell keeps neither. So the keys left in the BIOS ring
// are offered to the user's shell instead: typed into the terminal's input
// (TIOCSTI) where the system allows it, after a change into the program's
// final directory when that is not where it started, and never with the
// Enter that would run it: the user sees the command at the prompt and
// decides. Where typed input is refused (Linux with dev.tty.legacy_tiocsti=0
// and no CAP_SYS_ADMIN, or WM_TYPEAHEAD=print), the command is printed where
// the prompt will appear, quoted so that it is safe to paste.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "hostpc/host_dos_paths.h"
#include "hostpc/host_pc.h"
#include "pc/keyboard.h"

namespace wm::host {

namespace {

constexpr char kOfferLead[] = "To start Wendmoor: ";
// "cd " + the folder quoted (each "'" becomes four characters) + " && " + keys.
constexpr size_t kCommandMax = 4 * kHostPathMax + 32;
char gCommand[kCommandMax];

// The characters the ring still holds, up to the first Enter: printable
// ASCII only (an extended key has none; control characters are dropped).
size_t RingText(const uint8_t* bda, char (&out)[17]) {
    uint16_t head = wm::GetLe16(bda + kBdaKeyHead);
    const uint16_t tail = wm::GetLe16(bda + kBdaKeyTail);
    size_t n = 0;
    for (int slot = 0; slot < 16 && head != tail; ++slot) {
        if (!wm::IsKeySlot(head)) break;
        const uint8_t ch = bda[head];
        head = wm::NextKeySlot(head);
        if (ch == '\r') break;
        if (ch >= ' ' && ch < 127) out[n++] = char(ch);
    }
    out[n] = 0;
    return n;
}

bool Put(size_t& n, const char* s, size_t len) {
    if (n + len >= kCommandMax) return false;
    memcpy(gCommand + n, s, len);
    n += len;
    gCommand[n] = 0;
    return true;
}

// The command into gCommand; false when the folder holds a control
// character, which must not be typed (a line end would run the command).
// Printed, such a character shows as "?", so a pasted command fails at the
// "cd" and runs nothing.
bool BuildCommand(const char* folder, const char* keys) {
    size_t n = 0;
    bool typeable = true;
    gCommand[0] = 0;
    if (folder != nullptr) {
        Put(n, "cd '", 4);
        for (const char* p = folder; *p != 0; ++p) {
            const uint8_t c = uint8_t(*p);
            if (c == '\'') {
                Put(n, "'\\''", 4);
            } else if (c < ' ' || c == 127) {
                typeable = false;
                Put(n, "?", 1);
            } else {
                Put(n, p, 1);
            }
        }
        Put(n, "' && ", 5);
    }
    Put(n, keys, strlen(keys));
    return typeable;
}

bool WriteAll(int fd, const char* s, size_t n) {
    while (n > 0) {
        ssize_t done = write(fd, s, n);
        if (done <= 0) return false;
        s += done;
        n -= size_t(done);
    }
    return true;
}

bool TypeInto(int tty, const char* command) {
#ifdef TIOCSTI
    // The terminal would echo the keys now and the shell show them again at
    // its prompt: with echo off while they are queued, they appear once.
    termios modes{};
    const bool haveModes = tcgetattr(tty, &modes) == 0;
    if (haveModes) {
        termios quiet = modes;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(tty, TCSANOW, &quiet);
    }
    bool typed = true;
    for (const char* p = command; *p != 0 && typed; ++p)
        typed = ioctl(tty, TIOCSTI, p) == 0;  // halfway too: then the whole command is printed
    if (haveModes) tcsetattr(tty, TCSANOW, &modes);
    return typed;
#else
    (void)tty;
    (void)command;
    return false;
#endif
}

}  // namespace

void HostPc::OfferTypeAhead() {
    char keys[17];
    if (RingText(bda_, keys) == 0) return;
    char folder[kHostPathMax];
    const bool moved = DriveCwdHost(gDrives.current, folder) && strcmp(folder, gDrives.startDir) != 0;
    const bool typeable = BuildCommand(moved ? folder : nullptr, keys);
    const char* mode = getenv("WM_TYPEAHEAD");
    const bool mayType = typeable && !(mode != nullptr && strcmp(mode, "print") == 0);
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0 && mayType && TypeInto(tty, gCommand)) {
        close(tty);
        return;
    }
    // Without a terminal (keys from a pipe) the offer goes to standard error.
    const int out = tty >= 0 ? tty : 2;
    WriteAll(out, kOfferLead, sizeof kOfferLead - 1);
    WriteAll(out, gCommand, strlen(gCommand));
    WriteAll(out, "\r\n", 2);
    if (tty >= 0) close(tty);
}

}  // namespace wm::host
