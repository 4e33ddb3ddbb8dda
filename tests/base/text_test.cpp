#include <gtest/gtest.h>

#include "base/text.h"

namespace wm {
namespace {

TEST(Text, AppendCutsAt255) {
    Text t;
    for (int i = 0; i < 300; ++i) AppendChar(t, 'x');
    EXPECT_EQ(t.len, 255);
    Text d;
    AppendDecimal(d, 0);
    Append(d, "/");
    AppendDecimal(d, 4294967295u);
    EXPECT_TRUE(Equal(d, "0/4294967295"));
}

}  // namespace
}  // namespace wm
