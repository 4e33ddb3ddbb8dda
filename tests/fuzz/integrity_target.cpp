// The integrity test over a release archive: any bytes as WM3000A3.ZIP, the
// check record read and the four sums taken by the core on the simulated PC,
// the sums compared with the bit-by-bit reference of the integrity tests.
#include "fuzz/fuzz_support.h"
#include "install/state.h"
#include "integrity/reference.h"
#include "integrity/release_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace wm;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    sim::SimPc sim;
    sim.MakeDirs("C:\\REL");
    sim.PutFile("C:\\REL\\WM3000A3.ZIP", bytes);
    ReleaseCheckRun run{};
    bool passed = false;
    const auto result = sim.Run([&] {
        SourceDir = MakeText("C:\\REL");
        passed = RunReleaseCheck(ReleaseArchiveName(), int32_t(size), run);
    });
    FUZZ_CHECK(!result.exited, "the test never ends the program");
    FUZZ_CHECK(sim.OpenHandleCount() == 0, "the archive is closed again");
    FUZZ_CHECK(run.opened, "the archive is there");
    FUZZ_CHECK(run.recordRead == (size >= size_t(kRecordBack)), "the record is read when the archive holds one");
    FUZZ_CHECK(passed == run.passed, "the verdict is the one returned");
    if (!run.recordRead) {
        FUZZ_CHECK(!passed, "no record, no pass");
        return 0;
    }
    // A length field of 0 or 1 gives a negative stretch in a small archive:
    // nothing is summed.
    FUZZ_CHECK(run.summedLength <= int32_t(size), "the summed stretch lies in the archive");
    const size_t summed = run.summedLength < 0 ? 0 : size_t(run.summedLength);
    FUZZ_CHECK(run.summedInFull, "an archive of this size is summed in full");
    FUZZ_CHECK(test::AsSums(run.sums) == test::ReferenceSums(bytes, summed),
               "the four sums are the reference sums");
    FUZZ_CHECK(passed == (test::AsSums(run.sums) == test::AsSums(run.checks)), "it passes when every sum matches");
    return 0;
}
