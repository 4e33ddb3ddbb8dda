#include "fixtures.h"

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "harness/paths.h"
#include "payload/program_file.h"

namespace wm::test::tool {

namespace {

void Put(Bytes& b, size_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) b[at + size_t(i)] = uint8_t(value >> (8 * i));
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

Bytes MakeElf(const ElfSpec& layout) {
    // The headers are laid out in a buffer large enough for all of them and
    // cut to fileSize at the end.
    const int word = layout.is64 ? 8 : 4;
    const size_t phentsize = layout.is64 ? 56 : 32, shentsize = layout.is64 ? 64 : 40;
    const size_t need = std::max({size_t(64), size_t(layout.phoff + layout.segments.size() * phentsize),
                                  size_t(layout.shoff + layout.sections.size() * shentsize), layout.fileSize});
    Bytes b(need, 0);
    b[0] = 0x7F, b[1] = 'E', b[2] = 'L', b[3] = 'F';
    b[4] = layout.is64 ? 2 : 1;  // class
    b[5] = 1;                  // little-endian
    b[6] = 1;                  // version
    Put(b, 16, 3, 2);          // ET_DYN
    Put(b, layout.is64 ? 32 : 28, layout.phoff, word);
    Put(b, layout.is64 ? 40 : 32, layout.shoff, word);
    Put(b, layout.is64 ? 52 : 40, layout.is64 ? 64 : 52, 2);
    Put(b, layout.is64 ? 54 : 42, phentsize, 2);
    Put(b, layout.is64 ? 56 : 44, layout.segments.size(), 2);
    Put(b, layout.is64 ? 58 : 46, shentsize, 2);
    Put(b, layout.is64 ? 60 : 48, layout.sections.size(), 2);
    for (size_t i = 0; i < layout.segments.size(); ++i) {
        const size_t at = layout.phoff + i * phentsize;
        const ElfSegment& s = layout.segments[i];
        Put(b, at, s.type, 4);
        Put(b, at + (layout.is64 ? 8 : 4), s.offset, word);
        Put(b, at + (layout.is64 ? 32 : 16), s.filesz, word);
        Put(b, at + (layout.is64 ? 40 : 20), s.filesz + 0x1000, word);  // memsz: never counted
    }
    for (size_t i = 0; i < layout.sections.size(); ++i) {
        const size_t at = layout.shoff + i * shentsize;
        const ElfSection& s = layout.sections[i];
        Put(b, at + 4, s.type, 4);
        Put(b, at + (layout.is64 ? 24 : 16), s.offset, word);
        Put(b, at + (layout.is64 ? 32 : 20), s.size, word);
    }
    b.resize(layout.fileSize);
    return b;
}

Bytes MakeMz(uint16_t lastPageBytes, uint16_t pages, size_t fileSize) {
    Bytes b(std::max(fileSize, size_t(6)), 0);
    b[0] = 'M', b[1] = 'Z';
    Put(b, 2, lastPageBytes, 2);
    Put(b, 4, pages, 2);
    b.resize(fileSize);
    return b;
}

Bytes Pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 12345u;
    for (uint8_t& v : b) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        v = uint8_t(x >> 11);
    }
    return b;
}

std::array<Bytes, kEntryCount> SampleEntries() {
    constexpr size_t kSizes[kEntryCount] = {16385, 16384, 0, 1, 3000, 70000, 12, 777, 40000,
                                            5,     123,   0, 9, 16383, 2048, 31,  4096, 100};
    std::array<Bytes, kEntryCount> files;
    for (int k = 0; k < kEntryCount; ++k) files[size_t(k)] = Pattern(kSizes[k], uint32_t(k + 1));
    return files;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteEntryFolder(const std::string& folder, const std::array<Bytes, kEntryCount>& files, Spelling spell) {
    for (int k = 0; k < kEntryCount; ++k) {
        std::string name = EntryNames[k];
        for (size_t i = 0; i < name.size(); ++i) {
            const bool lower = spell == Spelling::Lower || (spell == Spelling::Mixed && (i + size_t(k)) % 2 == 0);
            if (lower) name[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
        }
        WriteFile(folder + "/" + name, files[size_t(k)]);
    }
}

RunResult RunTool(const std::vector<std::string>& args) {
    const std::string dir = MakeTempDir("run");
    std::string command = Quote(ReleaseTool());
    // Appended piece by piece: GCC 12 wrongly warns (-Wrestrict) about
    // " " + Quote(a), a literal joined to a temporary.
    for (const std::string& a : args) command.append(" ").append(Quote(a));
    command += " >" + Quote(dir + "/out") + " 2>" + Quote(dir + "/err");
    const int status = std::system(command.c_str());
    RunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadText(dir + "/out");
    r.err = ReadText(dir + "/err");
    return r;
}

}  // namespace wm::test::tool
