// The pictures of docs/pictures: every moment of the scripted runs comes,
// in order, and the committed files are what the installer shows now.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "harness/paths.h"
#include "screen/progress_bar.h"
#include "screenshots/capture.h"
#include "screenshots/svg_reader.h"

namespace wm::test {
namespace {

using screenshots::Picture;

const std::vector<Picture>& Pictures() {
    static const std::vector<Picture> pictures = screenshots::CapturePictures();
    return pictures;
}

const Picture& Named(const std::string& file) {
    for (const Picture& p : Pictures())
        if (p.file == file) return p;
    ADD_FAILURE() << "no picture " << file;
    static const Picture kNone;
    return kNone;
}

// Bar cells painted in the reverse attribute.
int PaintedBarCells(const Picture& p) {
    int painted = 0;
    for (int i = 0; i < wm::kBarCells; ++i) painted += p.screen.Attr(wm::kBarRow, wm::kBarCol + i) == 0x70;
    return painted;
}

TEST(Pictures, NumberedInOrderAndEachReadsBack) {
    ASSERT_FALSE(Pictures().empty());
    for (size_t i = 0; i < Pictures().size(); ++i) {
        const Picture& p = Pictures()[i];
        const std::string number = std::to_string(i + 1);
        EXPECT_EQ(p.file.substr(0, 3), std::string(2 - number.size(), '0') + number + "-");
        EXPECT_EQ(p.file.substr(p.file.size() - 4), ".svg");
        SvgScreen svg;
        EXPECT_TRUE(ReadSvg(screenshots::PictureSvg(p), svg)) << p.file;
        EXPECT_EQ(svg.title, "Wendmoor 3000 installer: " + p.description);
    }
}

TEST(Pictures, ProgressShownUnderWayAndComplete) {
    for (const char* file : {"05-integrity-test.svg", "09-progress.svg"}) {
        const int painted = PaintedBarCells(Named(file));
        EXPECT_GT(painted, wm::kBarCells / 3) << file;
        EXPECT_LT(painted, wm::kBarCells) << file;
    }
    EXPECT_EQ(PaintedBarCells(Named("10-progress-full.svg")), wm::kBarCells);
    EXPECT_FALSE(Named("01-title.svg").screen.mono);
    EXPECT_TRUE(Named("13-title-mono.svg").screen.mono);
}

TEST(Pictures, CommittedPicturesAreCurrent) {
    const std::filesystem::path folder = std::filesystem::path(SourceDir()) / "docs" / "pictures";
    std::set<std::string> made;
    for (const Picture& p : Pictures()) {
        made.insert(p.file);
        std::ifstream in(folder / p.file, std::ios::binary);
        std::stringstream committed;
        committed << in.rdbuf();
        EXPECT_TRUE(in && committed.str() == screenshots::PictureSvg(p))
            << (folder / p.file) << " differs from the screen it shows; run make pictures";
    }
    // Other pictures (the browser page's screenshot) are no screens of wmscreens.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_TRUE(entry.path().extension() != ".svg" || made.count(entry.path().filename().string()) != 0)
            << entry.path() << " is no picture of wmscreens; run make pictures";
}

}  // namespace
}  // namespace wm::test
