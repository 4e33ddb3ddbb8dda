// A test that cannot run here for want of a program or a privilege is
// skipped, saying why; under CI (CI=true) everything the tests need is
// installed, so there the same want is a failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace wm::test {

inline bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace wm::test

// Returns from the calling function, as GTEST_SKIP and FAIL do.
#define WM_CANNOT_RUN_HERE(why)                                         \
    do {                                                                \
        if (::wm::test::UnderCi()) FAIL() << "CI must run this: " << (why); \
        GTEST_SKIP() << (why);                                          \
    } while (0)
