// The clock the terminal side times its waits and presentations by.
#pragma once

#include <time.h>

namespace wm::host {

inline long long MonotonicMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

}  // namespace wm::host
