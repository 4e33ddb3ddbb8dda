// Checks of what the driver leaves on the simulated screen, cell by cell.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/text.h"
#include "simpc/sim_pc.h"

namespace wm::test {

inline std::string TextString(const Text& t) { return std::string(t.ch, t.ch + t.len); }

// Every file on drive C: with its bytes, to show that nothing was written.
inline std::map<std::string, std::string> DriveC(const sim::SimPc& sim, const std::string& dir = "C:\\") {
    std::map<std::string, std::string> files;
    for (const std::string& name : sim.ListDir(dir)) {
        const std::string path = (dir.back() == '\\' ? dir : dir + "\\") + name;
        if (sim.IsDir(path)) {
            files.merge(DriveC(sim, path));
            files[path + "\\"] = "";
        } else {
            files[path] = sim.FileBytes(path).value_or("");
        }
    }
    return files;
}

// The whole screen: `line` at (row, 0) in attribute `attr`, every other cell
// still `fill` in `fillAttr`.
inline void ExpectScreen(const sim::SimPc& sim, int row, const std::string& line, uint8_t attr, uint8_t fill,
                         uint8_t fillAttr) {
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            const bool inLine = r == row && c < int(line.size());
            const uint8_t ch = inLine ? uint8_t(line[size_t(c)]) : fill;
            const uint8_t at = inLine ? attr : fillAttr;
            ASSERT_EQ(sim.CharAt(r, c), ch) << "row " << r << " column " << c;
            ASSERT_EQ(sim.AttrAt(r, c), at) << "row " << r << " column " << c;
        }
    }
}

inline void ExpectUntouched(const sim::SimPc& sim, uint8_t fill, uint8_t fillAttr) {
    ExpectScreen(sim, -1, "", 0, fill, fillAttr);
}

// One console line on an otherwise untouched screen, and the cursor at the
// start of the next row.
inline void ExpectOnlyLine(const sim::SimPc& sim, int row, const std::string& line, uint8_t attr,
                           uint8_t fill, uint8_t fillAttr) {
    ExpectScreen(sim, row, line, attr, fill, fillAttr);
    EXPECT_EQ(sim.CursorRow(), row + 1);
    EXPECT_EQ(sim.CursorCol(), 0);
}

}  // namespace wm::test
