// What the payload tests share: a way to change one field of a release's
// masked directory, and a release that has passed the start-up checks, ready
// to extract.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/recording_sim.h"
#include "driver/driver.h"
#include "payload/extract.h"
#include "payload/program_file.h"
#include "screen/progress_bar.h"
#include "support/sim_release.h"

namespace wm::test {

// Directory fields are stored masked; this stores a new value in one.
inline void SetDirectoryField(Bytes& release, int fieldOffset, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        const size_t at = size_t(kDosDirectoryOffset + fieldOffset + i);
        release[at] = uint8_t(uint32_t(value) >> (8 * i)) ^ release[at - kMaskDistance];
    }
}
inline int SizeField(int k) { return kDirEntrySizes + 4 * (k - 1); }
inline int OffsetField(int k) { return kDirEntryOffsets + 4 * (k - 1); }

// A release started from C:\DISK that passed the start-up checks, with the
// installation directory C:\WM current and the progress bar's row drawn as
// ProgressScreen leaves it: shade characters in AttrCode 132 (14 on colour).
class Extraction : public ::testing::Test {
protected:
    static constexpr uint8_t kShade = 0xB0;
    static constexpr uint8_t kBarAttr = 14;
    static constexpr uint8_t kFilledAttr = 112;
    static constexpr uint8_t kScreenFill = ' ';
    static constexpr uint8_t kScreenAttr = 7;

    void Start(const Bytes& release) {
        release_ = release;
        sim.MakeDirs("C:\\DISK");
        sim.SetCurrentDir("C:\\DISK");
        PlaceRelease(sim, release);
        const auto result = RunStartupOn(sim);
        ASSERT_FALSE(result.exited) << "start-up ended with " << result.code;
        sim.MakeDirs("C:\\WM");
        sim.SetCurrentDir("C:\\WM");
        sim.FillScreen(kScreenFill, kScreenAttr);
        for (int c = 12; c <= 68; ++c) {
            uint8_t* cell = sim.VideoMemory(kColourSegment) + kBarRow * 160 + c * 2;
            cell[0] = kShade;
            cell[1] = kBarAttr;
        }
    }

    void ExtractOne(int k) {
        ASSERT_FALSE(sim.Run([k] { ExtractEntry(k); }).exited);
    }
    void ExtractAll() {
        for (int k = 1; k <= kEntryCount; ++k) ExtractOne(k);
    }

    // The whole screen: the bar's first `cells` cells recoloured, nothing else.
    void ExpectBar(int cells) {
        for (int r = 0; r < 25; ++r) {
            for (int c = 0; c < 80; ++c) {
                const bool bar = r == kBarRow && c >= 12 && c <= 68;
                const bool filled = bar && c < 12 + cells;
                ASSERT_EQ(sim.CharAt(r, c), bar ? kShade : kScreenFill) << "row " << r << " column " << c;
                ASSERT_EQ(sim.AttrAt(r, c), filled ? kFilledAttr : bar ? kBarAttr : kScreenAttr)
                    << "row " << r << " column " << c;
            }
        }
    }

    static std::string EntryPath(int k) { return std::string("C:\\WM\\") + EntryNames[k - 1]; }
    // The temporary name an entry is written under: "WM.$$$" for "WM.EXE".
    static std::string TempPath(int k) {
        const std::string name = EntryNames[k - 1];
        return "C:\\WM\\" + name.substr(0, name.find('.')) + ".$$$";
    }

    RecordingSim sim;
    Bytes release_;
};

}  // namespace wm::test
