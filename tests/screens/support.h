// What the whole-run tests share: snapshots of the screen taken while the
// installer waits, an expected screen drawn cell by cell to compare them
// with, the keys of a run, and a release archive carrying a valid check
// record.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/sim_release.h"
#include "simpc/sim_pc.h"

namespace wm::test {

// Attribute bytes on a colour display.
constexpr uint8_t kCyan = 3;        // AttrCode 131
constexpr uint8_t kYellow = 14;     // AttrCode 132
constexpr uint8_t kReverse = 112;   // AttrCode 212
constexpr uint8_t kGrey = 7;        // AttrCode 7
constexpr uint8_t kWhite = 0x0F;    // the console attribute after the title

// Code page 437 characters the screens use.
namespace cp437 {
constexpr char kSquare = char(254);
constexpr char kDot = char(249);
}  // namespace cp437

// The screen at one moment.
struct Shot {
    std::array<uint8_t, 4000> cells{};
    int keysRead = 0;
    int cursorRow = 0;
    int cursorCol = 0;
    uint16_t cursorShape = 0;

    uint8_t Char(int row, int col) const { return cells[size_t(row * 80 + col) * 2]; }
    uint8_t Attr(int row, int col) const { return cells[size_t(row * 80 + col) * 2 + 1]; }
    std::string Row(int row) const;
};
Shot Capture(const sim::SimPc& sim, int keysRead = 0);

// Takes a shot every time the installer waits for a key.
class ShotRecorder {
public:
    explicit ShotRecorder(sim::SimPc& sim);
    // The first shot whose row holds the text; a test failure when none does.
    const Shot& First(int row, const std::string& text) const;
    bool Any(int row, const std::string& text) const;
    // The position of that first shot in shots(); shots().size() when none.
    size_t IndexOf(int row, const std::string& text) const;
    const std::vector<Shot>& shots() const { return shots_; }

private:
    std::vector<Shot> shots_;
};

// The expected screen, drawn with the installer's documented rules.
class ScreenModel {
public:
    explicit ScreenModel(uint8_t blankAttr = kWhite);
    void Put(int row, int col, const std::string& text, uint8_t attr);
    void Repeat(int row, int col, char ch, int count, uint8_t attr);
    void Paint(int row, int col, int count, uint8_t attr);
    // A single-line frame whose interior (lines x width) is blanked.
    void Frame(int top, int left, int lines, int width, uint8_t attr = kCyan);
    // "Wendmoor", "3000/Install", the big frame and its title.
    void Header(const std::string& title);
    // Row 0, columns 0 to 67: parts alternate highlighted (14) and plain (3),
    // the first highlighted; blanks in 7 to column 67.
    void KeyHelp(const std::vector<std::string>& parts);
    // The 56-cell directory field's box and its title.
    void FieldBox(const std::string& title);
    // The progress box with scale and bar.
    void ProgressBox(const std::string& title);
    // Rows deleted from the whole screen at row, new blank rows at the bottom.
    void DeleteRows(int row, int count, uint8_t blankAttr);

    uint8_t Char(int row, int col) const { return cells_[size_t(row * 80 + col) * 2]; }
    uint8_t Attr(int row, int col) const { return cells_[size_t(row * 80 + col) * 2 + 1]; }

private:
    std::array<uint8_t, 4000> cells_{};
};

// Every cell of the shot as the model has it (characters and attributes).
::testing::AssertionResult SameScreen(const Shot& shot, const ScreenModel& model);
// The cells of one row from col: the text's characters, all in attr.
::testing::AssertionResult CellsAre(const Shot& shot, int row, int col, const std::string& text,
                                    uint8_t attr);

// A machine with the release as C:\DISK\WM3000A3.EXE, C:\DISK current and
// COMSPEC set.
void PrepareMachine(sim::SimPc& sim);

// An archive of body followed by a check record that names body as the
// summed stretch; sums computed with the core's own block sum.
std::string StampedArchive(const std::string& body);
// The same with one byte of the body changed after stamping: it fails.
std::string TamperedArchive(const std::string& body);

// A prepared machine that records a shot at every wait for a key.
class WholeRun : public ::testing::Test {
protected:
    void SetUp() override { PrepareMachine(sim); }
    sim::SimPc::RunResult Run() { return RunInstallerOn(sim); }
    std::string File(const std::string& path) const { return sim.FileBytes(path).value_or("<missing>"); }

    sim::SimPc sim;
    ShotRecorder shots{sim};
};

// The files the release carries, as name and content, entry order.
std::vector<std::pair<std::string, std::string>> ReleaseFiles();
// Every entry file is in dir with its content and the release date.
::testing::AssertionResult HasReleaseFiles(const sim::SimPc& sim, const std::string& dir);

}  // namespace wm::test
