// The screen tests' fixture: a simulated PC whose screen starts with a
// pattern (a different character in every column, a different attribute in
// every row), and a model of what each of the 2000 cells must hold. A test
// writes its expectations into the model and compares the whole screen, so
// the cells an operation must not touch are checked as well.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "base/text.h"
#include "pc/pc.h"
#include "screen/console.h"
#include "screen/writer.h"
#include "simpc/sim_pc.h"

namespace wm::screentest {

inline Text T(const std::string& s) {
    Text t;
    for (char c : s) AppendChar(t, uint8_t(c));
    return t;
}

inline std::string S(const Text& t) { return std::string(reinterpret_cast<const char*>(t.ch), t.len); }

struct Cell {
    uint8_t ch = 0;
    uint8_t attr = 0;
};

inline uint8_t PatternChar(int row, int col) { return uint8_t('0' + (row * 7 + col) % 75); }
inline uint8_t PatternAttr(int row) { return uint8_t(0x10 + row); }

class ScreenTest : public ::testing::Test {
protected:
    // A colour display unless mono; the kit and the screen writer started.
    void Start(bool mono = false) {
        sim.SetMonochrome(mono);
        uint8_t* page = sim.VideoMemory(kColourSegment);
        for (int r = 0; r < kScreenRows; ++r) {
            for (int c = 0; c < kScreenCols; ++c) {
                page[(r * kScreenCols + c) * 2] = PatternChar(r, c);
                page[(r * kScreenCols + c) * 2 + 1] = PatternAttr(r);
                model[r * kScreenCols + c] = Cell{PatternChar(r, c), PatternAttr(r)};
            }
        }
        DetectDisplay();
        ConsoleStartup();
    }
    void SetUp() override { Start(); }

    // Expected cells from (row, col) on, running on linearly like the page.
    void Expect(int row, int col, const std::string& chars, uint8_t attr) {
        for (size_t i = 0; i < chars.size(); ++i) model.at(row * kScreenCols + col + i) = Cell{uint8_t(chars[i]), attr};
    }
    void ExpectAttr(int row, int col, int count, uint8_t attr) {
        for (int i = 0; i < count; ++i) model.at(row * kScreenCols + col + i).attr = attr;
    }
    Cell& At(int row, int col) { return model.at(row * kScreenCols + col); }

    // Every cell against the model; the first differences are named.
    void CheckScreen() {
        int shown = 0;
        for (int r = 0; r < kScreenRows; ++r) {
            for (int c = 0; c < kScreenCols; ++c) {
                const Cell want = model[r * kScreenCols + c];
                const uint8_t ch = sim.CharAt(r, c), attr = sim.AttrAt(r, c);
                if ((ch != want.ch || attr != want.attr) && shown++ < 8) {
                    ADD_FAILURE() << "cell (" << r << ", " << c << "): char " << int(ch) << " attr "
                                  << int(attr) << ", expected char " << int(want.ch) << " attr "
                                  << int(want.attr);
                }
            }
        }
        EXPECT_EQ(shown, 0) << "cells differing from the model";
    }

    void ExpectCursor(int row, int col) {
        EXPECT_EQ(sim.CursorRow(), row);
        EXPECT_EQ(sim.CursorCol(), col);
    }

    sim::SimPc sim;
    std::array<Cell, kScreenRows * kScreenCols> model;
};

// A typed character, and an extended key by its scan code.
inline sim::Key K(uint8_t ch) { return sim::Key{ch, 0}; }
inline sim::Key X(uint8_t scan) { return sim::Key{0, scan}; }

// Code page 437 box characters as text.
inline std::string Rep(uint8_t ch, int n) { return std::string(size_t(n), char(ch)); }
inline std::string C(uint8_t ch) { return std::string(1, char(ch)); }

}  // namespace wm::screentest
