// What the fuzz targets share. Each target is one file defining libFuzzer's
// entry point, LLVMFuzzerTestOneInput, and LLVMFuzzerInitialize; it is built
// twice: with clang and libFuzzer for make fuzz, and with the plain build and
// replay.cpp, which feeds it the seed corpus and every input that ever failed
// on each make test. A target checks what must hold for every input, beyond
// "no crash", with FUZZ_CHECK, which aborts so that libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/sim_release.h"

#define FUZZ_CHECK(condition, what)                                                                  \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "fuzz check failed: %s (%s, %s:%d)\n", what, #condition, __FILE__, \
                         __LINE__);                                                                  \
            std::abort();                                                                            \
        }                                                                                            \
    } while (0)

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace wm::fuzz {

// The program files of the release and wmrelease targets. An input is what
// stands in the file from the directory on, with the directory unmasked:
// masking it here lets the fuzzer change sizes and offsets as numbers (and
// meet the total-size rule) instead of guessing masked bytes. In front go
// the test image (test::SimImage) and its filler, so the directory stands at
// 46,000. An input shorter than the directory is padded with zero bytes.
test::Bytes ProgramFileFromInput(const uint8_t* data, size_t size);
// The other way: the input that gives this program file (directory at 46,000).
test::Bytes InputFromProgramFile(const test::Bytes& release);

// Makes folder empty again (its own entries only, never through a link).
void EmptyFolder(const std::string& folder);

}  // namespace wm::fuzz
