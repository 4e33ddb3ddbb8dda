// The end of the executable image, as the installer and the release builder
// both find it from the header.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "fixtures.h"
#include "harness/paths.h"
#include "payload/image_end.h"

namespace wm::test::tool {
namespace {

int32_t ReadBytes(void* context, int32_t offset, void* buf, int32_t n) {
    const Bytes& b = *static_cast<const Bytes*>(context);
    if (offset < 0 || size_t(offset) >= b.size()) return 0;
    const size_t count = std::min(size_t(n), b.size() - size_t(offset));
    std::memcpy(buf, b.data() + offset, count);
    return int32_t(count);
}

int32_t EndOf(Bytes file) { return ExecutableImageEnd(ReadBytes, &file); }

Bytes Patched(Bytes b, size_t at, uint16_t value) {
    b[at] = uint8_t(value), b[at + 1] = uint8_t(value >> 8);
    return b;
}

struct EndCase {
    const char* name;
    Bytes file;
    int32_t end;
};

constexpr uint32_t kNull = 0, kLoad = 1, kProgbits = 1, kNobits = 8;

TEST(ExecutableImageEnd, FromTheHeaderTables) {
    const ElfSpec segmentLast = {true, 64, 0x200, {{kLoad, 0, 0x3000}, {kLoad, 0x3000, 0x800}},
                                 {{kNull, 0, 0}, {kProgbits, 0x100, 0x50}}, 0x3800};
    const ElfSpec tableLast = {true, 64, 0x1400, {{kLoad, 0, 0x1000}},
                               {{kNull, 0, 0}, {kProgbits, 0x1000, 0x300}, {kNobits, 0x1300, 0x100000}}, 0x14C0};
    const ElfSpec sectionLast = {true, 0, 0x100, {},
                                 {{kNull, 0x90000, 5}, {kProgbits, 0x400, 0x2000}, {kNobits, 0x2400, 0x9000}},
                                 0x2400};
    const ElfSpec nullSegment = {true, 64, 0, {{kNull, 0x50000, 0x10}, {kLoad, 0, 0x700}}, {}, 0x700};
    const ElfSpec elf32Segment = {false, 52, 0x100, {{kLoad, 0, 0x900}}, {{kNull, 0, 0}, {kProgbits, 0x80, 0x20}},
                                  0x900};
    const ElfSpec elf32Table = {false, 52, 0x900, {{kLoad, 0, 0x900}}, {{kNull, 0, 0}, {kProgbits, 0x80, 0x20}},
                                0x950};
    // More than 65,534 sections: e_shnum is 0 and section 0's size holds the count.
    const ElfSpec extended = {true, 0, 0x100, {}, {{kNull, 0, 3}, {kProgbits, 0x40, 0x10}, {kProgbits, 0x200, 0x30}},
                              0x230};
    const EndCase cases[] = {
        {"ELF64 header alone", MakeElf({true, 0, 0, {}, {}, 64}), 64},
        {"ELF64 last segment", MakeElf(segmentLast), 0x3800},
        {"ELF64 section table", MakeElf(tableLast), 0x14C0},
        {"ELF64 last section, NOBITS and NULL left out", MakeElf(sectionLast), 0x2400},
        {"ELF64 PT_NULL segment left out", MakeElf(nullSegment), 0x700},
        {"ELF32 last segment", MakeElf(elf32Segment), 0x900},
        {"ELF32 section table", MakeElf(elf32Table), 0x950},
        {"ELF64 extended section count", Patched(MakeElf(extended), 60, 0), 0x230},
        {"MZ whole pages", MakeMz(0, 3, 64), 1536},
        {"MZ partial last page", MakeMz(100, 3, 64), 1124},
        {"MZ largest", MakeMz(511, 65535, 64), 65535 * 512 - 1},
        {"MZ no pages", MakeMz(0, 0, 64), 0},
    };
    for (const EndCase& c : cases) EXPECT_EQ(EndOf(c.file), c.end) << c.name;
}

TEST(ExecutableImageEnd, UnknownOrUnreadableIsMinusOne) {
    const ElfSpec sectionsCut = {true, 0, 0x1000, {}, {{kNull, 0, 0}, {kProgbits, 0, 0x10}}, 0x1000 + 64};
    const ElfSpec segmentsCut = {false, 0x800, 0, {{kLoad, 0, 0x10}, {kLoad, 0, 0x10}}, {}, 0x800 + 40};
    const ElfSpec beyond32Bits = {true, 0, 0x100, {}, {{kNull, 0, 0}, {kProgbits, 0x7FFFFF00, 0x200}}, 0x180};
    const ElfSpec oneSegment = {true, 64, 0, {{kLoad, 0, 0x100}}, {}, 0x100};
    Bytes bigEndian = MakeElf({true, 0, 0, {}, {}, 64});
    bigEndian[5] = 2;
    Bytes badClass = MakeElf({true, 0, 0, {}, {}, 64});
    badClass[4] = 3;
    const std::string script = "#!/bin/sh\necho hello\n";
    const EndCase cases[] = {
        {"section table cut off", MakeElf(sectionsCut), -1},
        {"program header table cut off", MakeElf(segmentsCut), -1},
        {"ELF64 header cut off", MakeElf({true, 0, 0, {}, {}, 40}), -1},
        {"big-endian ELF", bigEndian, -1},
        {"unknown ELF class", badClass, -1},
        {"extent past the 32-bit range", MakeElf(beyond32Bits), -1},
        {"program header entries too small", Patched(MakeElf(oneSegment), 54, 16), -1},
        {"MZ last page without pages", MakeMz(5, 0, 64), -1},
        {"MZ header cut off", MakeMz(0, 3, 4), -1},
        {"script", Bytes(script.begin(), script.end()), -1},
        {"empty file", Bytes(), -1},
    };
    for (const EndCase& c : cases) EXPECT_EQ(EndOf(c.file), c.end) << c.name;
}

// What readelf says about the file header, by field name.
std::map<std::string, uint64_t> ReadelfHeader(const std::string& path) {
    std::map<std::string, uint64_t> fields;
    FILE* p = popen(("readelf -h '" + path + "'").c_str(), "r");
    if (p == nullptr) return fields;
    char line[512];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        const char* colon = std::strchr(line, ':');
        if (colon == nullptr) continue;
        std::string key(line, size_t(colon - line));
        key.erase(0, key.find_first_not_of(' '));
        fields[key] = std::strtoull(colon + 1, nullptr, 0);
    }
    pclose(p);
    return fields;
}

TEST(ExecutableImageEnd, RealInstallerEndsWithItsSectionTable) {
    const Bytes image = ReadFile(InstallerImage());
    ASSERT_GT(image.size(), 64u);
    std::map<std::string, uint64_t> h = ReadelfHeader(InstallerImage());
    ASSERT_TRUE(h.count("Start of section headers")) << "readelf -h gave no section header facts";
    const uint64_t sectionTableEnd =
        h["Start of section headers"] + h["Size of section headers"] * h["Number of section headers"];
    // A stripped image keeps its section header table last.
    EXPECT_EQ(sectionTableEnd, image.size());
    EXPECT_EQ(EndOf(image), int32_t(image.size()));
}

}  // namespace
}  // namespace wm::test::tool
