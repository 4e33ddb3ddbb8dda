// wmrelease list, unpack and check, run as the tool runs them (its command
// functions, on files in a temporary folder). The input is a program file as
// the release target takes it (fuzz_support.h) for list and unpack, and the
// release archive itself for check (refused when too short for a record).
// What they say must agree with the tool's own reading and with the
// installer's integrity test on the simulated PC.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_support.h"
#include "harness/paths.h"
#include "install/state.h"
#include "integrity/release_check.h"
#include "payload/program_file.h"
#include "wmrelease/commands.h"
#include "wmrelease/release_file.h"

namespace {

std::string gDir;

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 std::streamsize(size));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A command with its arguments, as main passes them.
int RunCommand(int (*command)(int, char**), std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int code = command(int(args.size()), argv.data());
    std::fflush(stdout);
    return code;
}

// The installer's own test on the simulated PC, for check to agree with.
bool PassesOnTheSimulatedPc(const uint8_t* data, size_t size) {
    wm::sim::SimPc sim;
    sim.PutFile("C:\\WM3000A3.ZIP", std::string(reinterpret_cast<const char*>(data), size));
    bool passed = false;
    sim.Run([&] {
        wm::SourceDir = wm::MakeText("C:");
        passed = wm::CheckRelease(wm::ReleaseArchiveName(), int32_t(size));
    });
    return passed;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gDir = wm::test::MakeTempDir("fuzz-wmrelease");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const wm::test::Bytes release = wm::fuzz::ProgramFileFromInput(data, size);
    const std::string releasePath = gDir + "/WM3000A3.EXE";
    const std::string folder = gDir + "/unpacked";
    wm::fuzz::EmptyFolder(gDir);
    WriteFile(releasePath, release.data(), release.size());

    std::string error;
    const auto directory = wmrelease::ReadDirectory(release, &error);
    const auto files = wmrelease::UnpackEntries(release, &error);
    FUZZ_CHECK(directory && files, "every directory past 46,382 bytes is read");
    const bool matches = directory->totalSize == int32_t(release.size());

    const int listed = RunCommand(wmrelease::List, {releasePath});
    FUZZ_CHECK(listed == (matches ? 0 : 1), "list: 0 when the total size matches, else 1");
    const int unpacked = RunCommand(wmrelease::Unpack, {releasePath, folder});
    FUZZ_CHECK(unpacked == listed, "unpack refuses what list finds wrong");
    if (unpacked == 0) {
        for (int k = 0; k < wm::kEntryCount; ++k)
            FUZZ_CHECK(ReadFile(folder + "/" + wm::EntryNames[k]) == wm::test::AsString((*files)[size_t(k)]),
                       "unpack writes each entry as the tool reads it");
    }

    const std::string archivePath = gDir + "/WM3000A3.ZIP";
    WriteFile(archivePath, data, size);
    const int checked = RunCommand(wmrelease::Check, {archivePath});
    const bool passes = PassesOnTheSimulatedPc(data, size);
    if (size < size_t(wm::kRecordBack))
        FUZZ_CHECK(checked == 2 && !passes, "check refuses a file too short for a record, which never passes");
    else
        FUZZ_CHECK(checked == (passes ? 0 : 1), "check gives the installer's verdict on the simulated PC");
    return 0;
}
