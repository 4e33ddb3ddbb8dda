// The progress bar's share of the total, whatever the counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "screen/progress_bar.h"

namespace wm {
namespace {

TEST(BarCells, ShareOfTheTotalWithinTheBar) {
    struct Case {
        int32_t total, remaining, cells;
    };
    const Case cases[] = {
        {1'000'000, 937'234, 3},
        {1'000'000, 0, 57},
        {1'000'000, 1'000'000, 0},
        {2'000'000'000, 1'000'000'000, 28},  // the 32-bit product would overflow
        {INT32_MAX, 0, 57},
        {INT32_MAX, 1, 56},
        {1'000, -1'000, 57},             // more written than the total: full, not beyond
        {INT32_MAX, INT32_MIN, 57},
        {1'000, 2'000, 0},               // never below 0
        {0, 0, 0},                       // no total: nothing painted
        {-100, -50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " / " + std::to_string(c.remaining));
        EXPECT_EQ(BarCells(c.total, c.remaining), c.cells);
    }
}

}  // namespace
}  // namespace wm
