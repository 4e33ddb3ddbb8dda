#include "screens/support.h"

#include <algorithm>
#include <cstdio>

#include "integrity/sums.h"
#include "payload/format.h"
#include "payload/program_file.h"

namespace wm::test {

std::string Shot::Row(int row) const {
    std::string s;
    for (int c = 0; c < 80; ++c) s += char(Char(row, c));
    return s;
}

namespace {

// A row as a failure message can show it: control characters as dots.
std::string Printable(const std::string& row) {
    std::string s = row;
    for (char& ch : s)
        if (uint8_t(ch) < 32) ch = '.';
    return s;
}

}  // namespace

Shot Capture(const sim::SimPc& sim, int keysRead) {
    Shot shot;
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            shot.cells[size_t(r * 80 + c) * 2] = sim.CharAt(r, c);
            shot.cells[size_t(r * 80 + c) * 2 + 1] = sim.AttrAt(r, c);
        }
    }
    shot.keysRead = keysRead;
    shot.cursorRow = sim.CursorRow();
    shot.cursorCol = sim.CursorCol();
    shot.cursorShape = sim.CursorShape();
    return shot;
}

ShotRecorder::ShotRecorder(sim::SimPc& sim) {
    sim.onKeyWait = [this](sim::SimPc& s, int keysRead) { shots_.push_back(Capture(s, keysRead)); };
}

size_t ShotRecorder::IndexOf(int row, const std::string& text) const {
    for (size_t i = 0; i < shots_.size(); ++i)
        if (shots_[i].Row(row).find(text) != std::string::npos) return i;
    return shots_.size();
}

bool ShotRecorder::Any(int row, const std::string& text) const { return IndexOf(row, text) < shots_.size(); }

const Shot& ShotRecorder::First(int row, const std::string& text) const {
    const size_t i = IndexOf(row, text);
    if (i < shots_.size()) return shots_[i];
    ADD_FAILURE() << "no wait for a key showed \"" << text << "\" on row " << row;
    static const Shot kNone;
    return kNone;
}

ScreenModel::ScreenModel(uint8_t blankAttr) {
    for (size_t i = 0; i < cells_.size(); i += 2) {
        cells_[i] = ' ';
        cells_[i + 1] = blankAttr;
    }
}

void ScreenModel::Put(int row, int col, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t at = size_t(row * 80 + col + int(i)) * 2;
        cells_.at(at) = uint8_t(text[i]);
        cells_.at(at + 1) = attr;
    }
}

void ScreenModel::Repeat(int row, int col, char ch, int count, uint8_t attr) {
    Put(row, col, std::string(size_t(count), ch), attr);
}

void ScreenModel::Paint(int row, int col, int count, uint8_t attr) {
    for (int i = 0; i < count; ++i) cells_.at(size_t(row * 80 + col + i) * 2 + 1) = attr;
}

void ScreenModel::Frame(int top, int left, int lines, int width, uint8_t attr) {
    const std::string horizontal(size_t(width), char(196));
    Put(top, left, char(218) + horizontal + char(191), attr);
    for (int k = 1; k <= lines; ++k)
        Put(top + k, left, char(179) + std::string(size_t(width), ' ') + char(179), attr);
    Put(top + lines + 1, left, char(192) + horizontal + char(217), attr);
}

void ScreenModel::Header(const std::string& title) {
    Put(0, 72, "Wendmoor", kGrey);
    Put(1, 68, "3000/Install", kGrey);
    Frame(2, 0, 20, 78);
    Put(2, 1, title, kCyan);
}

void ScreenModel::KeyHelp(const std::vector<std::string>& parts) {
    int col = 0;
    bool highlighted = true;
    for (const std::string& part : parts) {
        Put(0, col, part, highlighted ? kYellow : kCyan);
        col += int(part.size());
        highlighted = !highlighted;
    }
    Repeat(0, col, ' ', 68 - col, kGrey);
}

void ScreenModel::FieldBox(const std::string& title) {
    Frame(15, 10, 3, 58);
    Put(15, 11, title, kCyan);
}

void ScreenModel::ProgressBox(const std::string& title) {
    Frame(12, 10, 4, 59);
    Put(14, 12, "0%           25%           50%           75%         100%", kCyan);
    std::string bar(1, cp437::kSquare);
    for (int i = 0; i < 4; ++i) bar += std::string(13, cp437::kDot) + cp437::kSquare;
    Put(15, 12, bar, kYellow);
    Put(12, 11, title, kCyan);
}

void ScreenModel::DeleteRows(int row, int count, uint8_t blankAttr) {
    for (int i = 0; i < count; ++i) {
        for (int r = row; r < 24; ++r)
            for (int c = 0; c < 160; ++c) cells_[size_t(r * 160 + c)] = cells_[size_t((r + 1) * 160 + c)];
        Repeat(24, 0, ' ', 80, blankAttr);
    }
}

namespace {

std::string Cell(uint8_t ch, uint8_t attr) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "'%c'(%u)/%02Xh", ch >= 32 && ch < 127 ? ch : '?', ch, attr);
    return buf;
}

}  // namespace

::testing::AssertionResult SameScreen(const Shot& shot, const ScreenModel& model) {
    int wrong = 0;
    std::string report;
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            if (shot.Char(r, c) == model.Char(r, c) && shot.Attr(r, c) == model.Attr(r, c)) continue;
            if (++wrong <= 12) {
                report += "\n  row " + std::to_string(r) + " col " + std::to_string(c) + ": is " +
                          Cell(shot.Char(r, c), shot.Attr(r, c)) + ", expected " +
                          Cell(model.Char(r, c), model.Attr(r, c));
            }
        }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    std::string rows;
    for (int r = 0; r < 25; ++r) rows += "\n  |" + Printable(shot.Row(r)) + "|";
    return ::testing::AssertionFailure() << wrong << " cells differ:" << report << "\nscreen:" << rows;
}

::testing::AssertionResult CellsAre(const Shot& shot, int row, int col, const std::string& text,
                                    uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
        const int c = col + int(i);
        if (shot.Char(row, c) != uint8_t(text[i]) || shot.Attr(row, c) != attr) {
            return ::testing::AssertionFailure()
                   << "row " << row << " col " << c << ": is " << Cell(shot.Char(row, c), shot.Attr(row, c))
                   << ", expected " << Cell(uint8_t(text[i]), attr) << "; row reads |" << Printable(shot.Row(row)) << "|";
        }
    }
    return ::testing::AssertionSuccess();
}


void PrepareMachine(sim::SimPc& sim) {
    static const Bytes release = BuildSimRelease();
    PlaceRelease(sim, release);
    sim.SetCurrentDir("C:\\DISK");
    sim.SetEnv("COMSPEC", "C:\\COMMAND.COM");
}

std::string StampedArchive(const std::string& body) {
    uint16_t sums[4];
    for (int k = 0; k < 4; ++k) sums[k] = kSumParameters[k].seed;
    for (size_t at = 0; at < body.size(); at += kSumBlockSize) {
        const size_t count = std::min(body.size() - at, size_t(kSumBlockSize));
        const auto* block = reinterpret_cast<const uint8_t*>(body.data() + at);
        for (int k = 0; k < 4; ++k)
            sums[k] = BlockSum(sums[k], kSumParameters[k].skip, kSumParameters[k].mask, block, uint16_t(count));
    }
    // Record bytes 6 to 26 as the test reads them, padded to the 70 bytes
    // behind the summed stretch; the length field is the stretch plus 2.
    char fields[32];
    std::snprintf(fields, sizeof fields, "%05X%04X%04X%04X%04X", unsigned(body.size() + 2), sums[0], sums[1],
                  sums[2], sums[3]);
    std::string record = "WMCHK" + std::string(fields);
    record += std::string(70 - record.size(), ' ');
    return body + record;
}

std::string TamperedArchive(const std::string& body) {
    std::string archive = StampedArchive(body);
    archive[body.size() / 2] ^= 1;
    return archive;
}

std::vector<std::pair<std::string, std::string>> ReleaseFiles() {
    const EntryFiles entries = SampleEntries();
    std::vector<std::pair<std::string, std::string>> files;
    for (int k = 0; k < kEntryCount; ++k) files.emplace_back(EntryNames[k], AsString(entries[size_t(k)]));
    return files;
}

::testing::AssertionResult HasReleaseFiles(const sim::SimPc& sim, const std::string& dir) {
    for (const auto& [name, content] : ReleaseFiles()) {
        const std::string path = dir + (dir.back() == '\\' ? "" : "\\") + name;
        const auto bytes = sim.FileBytes(path);
        if (!bytes) return ::testing::AssertionFailure() << path << " is missing";
        if (*bytes != content) return ::testing::AssertionFailure() << path << " has other content";
        if (sim.FileDate(path) != kReleaseDateWord || sim.FileTime(path) != kReleaseTimeWord)
            return ::testing::AssertionFailure() << path << " is not dated 18 February 1996, 08:30:00";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace wm::test
