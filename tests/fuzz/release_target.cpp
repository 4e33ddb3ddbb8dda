// The release program file through the installer's start-up checks and the
// extraction of all eighteen entries on the simulated PC. What the installer
// writes is checked against the maintainer tool's own reading of the same
// file (wmrelease::UnpackEntries), so either one misreading a directory is a
// finding.
#include "driver/driver.h"
#include "fuzz/fuzz_support.h"
#include "payload/extract.h"
#include "payload/program_file.h"
#include "pc/pc.h"
#include "wmrelease/release_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace wm;
    const test::Bytes release = fuzz::ProgramFileFromInput(data, size);
    std::string error;
    const auto directory = wmrelease::ReadDirectory(release, &error);
    const auto expected = wmrelease::UnpackEntries(release, &error);
    FUZZ_CHECK(directory && expected, "the tool reads every directory past 46,382 bytes");

    sim::SimPc sim;
    sim.MakeDirs("C:\\DISK");
    sim.SetCurrentDir("C:\\DISK");
    test::PlaceRelease(sim, release);
    const auto startup = test::RunStartupOn(sim);
    if (startup.exited) {
        FUZZ_CHECK(startup.code == kExitFatal, "a release refused at start-up ends with exit code 200");
        return 0;
    }
    FUZZ_CHECK(!startup.outOfKeys, "the start-up checks wait for no key");
    FUZZ_CHECK(directory->totalSize == int32_t(release.size()), "a valid release's total size is its size");

    // An entry larger than the file only adds empty reads, one per 16 KB of
    // its size (the steps follow the size, not what is read): up to 131,072
    // of them, which would slow the fuzzer down and find nothing new.
    for (const auto& entry : directory->entries)
        if (entry.size > int32_t(release.size())) return 0;

    sim.MakeDirs("C:\\WM");
    sim.SetCurrentDir("C:\\WM");
    const auto extraction = sim.Run([] {
        for (int k = 1; k <= kEntryCount; ++k) ExtractEntry(k);
    });
    if (extraction.exited) {
        FUZZ_CHECK(extraction.code == kExitFatal, "a failed extraction ends with exit code 200");
        return 0;
    }
    for (int k = 1; k <= kEntryCount; ++k) {
        const auto written = sim.FileBytes(std::string("C:\\WM\\") + EntryNames[k - 1]);
        FUZZ_CHECK(written && *written == test::AsString((*expected)[size_t(k - 1)]),
                   "each entry is written as the tool unpacks it");
    }
    FUZZ_CHECK(sim.OpenHandleCount() == 1, "only the release stays open");
    return 0;
}
