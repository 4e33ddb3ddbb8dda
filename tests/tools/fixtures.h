// Shared material of the release tool's tests: synthetic executable headers,
// the eighteen entry files, folders on disk and running the tool binary.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "payload/format.h"
#include "wmrelease/release_file.h"

namespace wm::test::tool {

using wmrelease::Bytes;

struct ElfSegment {
    uint32_t type;  // 0 = PT_NULL, 1 = PT_LOAD
    uint64_t offset, filesz;
};
struct ElfSection {
    uint32_t type;  // 0 = SHT_NULL, 1 = PROGBITS, 8 = NOBITS
    uint64_t offset, size;
};
struct ElfSpec {
    bool is64 = true;
    uint64_t phoff = 0, shoff = 0;
    std::vector<ElfSegment> segments;
    std::vector<ElfSection> sections;
    size_t fileSize = 0;  // the bytes there are; tables beyond are cut off
};

// A little-endian ELF file of layout.fileSize bytes (zero outside the headers).
Bytes MakeElf(const ElfSpec& layout);
// A DOS MZ header with these page fields, padded to fileSize bytes.
Bytes MakeMz(uint16_t lastPageBytes, uint16_t pages, size_t fileSize);
// n bytes of a fixed pseudo-random pattern that differs with seed.
Bytes Pattern(size_t n, uint32_t seed);

// Eighteen entry contents of assorted sizes (empty, one byte, block sized and
// one over, a few thousand), each distinct.
std::array<Bytes, kEntryCount> SampleEntries();

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
// Writes the entries into folder under the installer's names, in the case
// given by spell (the name unchanged, lower case or mixed).
enum class Spelling { Upper, Lower, Mixed };
void WriteEntryFolder(const std::string& folder, const std::array<Bytes, kEntryCount>& files, Spelling spell);

struct RunResult {
    int code = -1;
    std::string out, err;
};
// Runs the wmrelease binary with these arguments (each passed as it is).
RunResult RunTool(const std::vector<std::string>& args);

}  // namespace wm::test::tool
