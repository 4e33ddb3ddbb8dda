// term_probe: the host PC's terminal side on its own, for the end-to-end
// tests. One mode per run:
//   pattern SHAPE  every character and attribute on rows 0-23 (cell i holds
//                  character i mod 256, attribute i * 37 mod 256), the
//                  equipment word and video mode on row 24, the cursor at
//                  row 12, column 40 with the cursor shape SHAPE (hex), one
//                  bell; then waits for a key and exits 0
//   keys N         after discarding type-ahead, reads N keys with 07h and
//                  shows each on row 1 as "count=C last=K" ("last=0:S" for an
//                  extended key); then exits 0
//   console        writes two console lines as the kit does before any
//                  screen (the second without a line end) and exits 200
//   bar            hides the cursor and paints an 80-cell bar on row 10 one
//                  cell at a time while working; then waits for a key, exits 0
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "driver/driver.h"
#include "hostpc/host_pc.h"

namespace {

wm::host::HostPc pc;

void Put(const char* text, int row, int col, uint8_t attr) {
    uint8_t* v = pc.VideoMemory(wm::kColourSegment);
    for (int i = 0; text[i] != 0; ++i) {
        v[(row * wm::kScreenCols + col + i) * 2] = uint8_t(text[i]);
        v[(row * wm::kScreenCols + col + i) * 2 + 1] = attr;
    }
}

void ClearRow(int row) {
    char blanks[wm::kScreenCols + 1];
    memset(blanks, ' ', wm::kScreenCols);
    blanks[wm::kScreenCols] = 0;
    Put(blanks, row, 0, 0x07);
}

void Pattern(uint16_t shape) {
    uint8_t* v = pc.VideoMemory(wm::kColourSegment);
    for (int i = 0; i < 24 * wm::kScreenCols; ++i) {
        v[i * 2] = uint8_t(i);
        v[i * 2 + 1] = uint8_t(i * 37);
    }
    char line[81];
    snprintf(line, sizeof line, "equipment=%04X mode=%u", pc.BiosEquipment(), pc.BiosVideoMode());
    Put(line, 24, 0, 0x07);
    pc.BiosSetCursorPos(12, 40);
    pc.BiosSetCursorShape(shape);
    pc.BiosTeletype(7);
    pc.DosReadKey();
    pc.DosExit(0);
}

void Keys(int count) {
    Put("keys ready", 0, 0, 0x07);
    while (pc.BiosKeyWaiting()) pc.DosReadKey();
    for (int n = 1; n <= count; ++n) {
        char line[81];
        uint8_t k = pc.DosReadKey();
        if (k == 0) {
            snprintf(line, sizeof line, "count=%d last=0:%u", n, pc.DosReadKey());
        } else {
            snprintf(line, sizeof line, "count=%d last=%u", n, k);
        }
        ClearRow(1);
        Put(line, 1, 0, 0x07);
    }
    pc.DosExit(0);
}

void Console() {
    Put("Console line one", 0, 0, 0x07);
    pc.BiosSetCursorPos(1, 0);
    Put("Second line", 1, 0, 0x07);
    pc.BiosSetCursorPos(1, 11);
    pc.DosExit(200);
}

void Bar() {
    pc.BiosSetCursorShape(0x0900);
    Put("working", 9, 0, 0x07);
    uint8_t* v = pc.VideoMemory(wm::kColourSegment);
    for (int col = 0; col < wm::kScreenCols; ++col) {
        v[(10 * wm::kScreenCols + col) * 2 + 1] = 0x70;
        pc.PresentSometimes();
        usleep(10000);
    }
    Put("done", 9, 0, 0x07);
    pc.DosReadKey();
    pc.DosExit(0);
}

}  // namespace

int main(int argc, char** argv) {
    pc.StartTerminal(wm::kInputEnded);
    wm::SetPc(pc);
    const char* mode = argc > 1 ? argv[1] : "";
    if (strcmp(mode, "pattern") == 0 && argc > 2) Pattern(uint16_t(strtoul(argv[2], nullptr, 16)));
    if (strcmp(mode, "keys") == 0 && argc > 2) Keys(atoi(argv[2]));
    if (strcmp(mode, "console") == 0) Console();
    if (strcmp(mode, "bar") == 0) Bar();
    pc.RestoreTerminal();
    fprintf(stderr, "usage: term_probe pattern SHAPE | keys N | console | bar\n");
    return 2;
}
