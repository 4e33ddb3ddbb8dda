// Release files built by the tool, read back the way the installer reads them.
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"
#include "harness/paths.h"
#include "payload/program_file.h"

namespace wm::test::tool {
namespace {

using wmrelease::BuildRelease;
using wmrelease::PlanRelease;

uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The layout checked byte by byte from the documented rules, without the
// tool's own reader: the directory at dirOffset masked by the byte
// kMaskDistance positions before it, entries back to back, each scrambled
// with the head byte at its key position.
void ExpectInstallerView(const Bytes& release, const Bytes& image, int32_t dirOffset,
                         const std::array<Bytes, kEntryCount>& files, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_GE(release.size(), size_t(dirOffset) + kDirectorySize);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), release.begin())) << "image bytes kept";
    for (size_t i = image.size(); i < size_t(dirOffset); ++i) ASSERT_EQ(release[i], 0) << "filler at " << i;

    Bytes plain(kDirectorySize);
    for (int i = 0; i < kDirectorySize; ++i) {
        const int32_t position = kDosDirectoryOffset + 1 + i - kMaskDistance;  // ProgramHead, 1-based
        plain[size_t(i)] = release[size_t(dirOffset + i)] ^ release[size_t(position - 1)];
    }
    EXPECT_EQ(Le32(plain, 0), release.size()) << "TotalSize";
    uint32_t next = uint32_t(dirOffset + kDirectorySize);
    for (int k = 1; k <= kEntryCount; ++k) {
        SCOPED_TRACE(EntryNames[k - 1]);
        const size_t name = size_t(4 + 13 * (k - 1));
        ASSERT_EQ(plain[name], std::strlen(EntryNames[k - 1]));
        EXPECT_EQ(0, std::memcmp(&plain[name + 1], EntryNames[k - 1], plain[name]));
        const uint32_t size = Le32(plain, size_t(238 + 4 * (k - 1)));
        const uint32_t offset = Le32(plain, size_t(310 + 4 * (k - 1)));
        const Bytes& file = files[size_t(k - 1)];
        ASSERT_EQ(size, file.size());
        ASSERT_EQ(offset, next);
        next += size;
        const uint8_t key = release[size_t(KeyPosition(k) - 1)];
        for (uint32_t j = 0; j < size; ++j) ASSERT_EQ(release[offset + j] ^ key, file[j]) << "byte " << j;
    }
    EXPECT_EQ(next, release.size());
}

// An image that is ELF or MZ by its header with pattern bytes behind the
// header, so mask bytes and keys are not all zero.
Bytes WithBody(Bytes image, size_t from) {
    const Bytes body = Pattern(image.size(), 99);
    std::copy(body.begin() + std::ptrdiff_t(from), body.end(), image.begin() + std::ptrdiff_t(from));
    return image;
}

struct ImageCase {
    const char* name;
    Bytes image;
    int32_t dirOffset;
};

std::vector<ImageCase> Images() {
    const Bytes real = ReadFile(InstallerImage());
    return {
        {"unknown header, 30000 bytes", Pattern(30000, 1), 46000},
        {"unknown header, exactly 46000 bytes", Pattern(46000, 2), 46000},
        {"MZ of 60 pages", WithBody(MakeMz(0, 60, 30720), 64), 46000},
        {"MZ with data behind its image", WithBody(MakeMz(0, 20, 30000), 64), 46000},
        {"ELF ending at 46000", WithBody(MakeElf({true, 64, 0, {{1, 0, 46000}}, {}, 46000}), 256), 46000},
        {"ELF ending at 50001", WithBody(MakeElf({true, 64, 0, {{1, 0, 50001}}, {}, 50001}), 256), 50016},
        {"the real installer", real, DirectoryOffsetFor(int32_t(real.size()))},
    };
}

TEST(BuildRelease, LaysOutTheFileAsTheInstallerReadsIt) {
    const std::array<Bytes, kEntryCount> files = SampleEntries();
    for (const ImageCase& c : Images()) {
        std::string error;
        const std::optional<Bytes> release = BuildRelease(c.image, files, &error);
        ASSERT_TRUE(release) << c.name << ": " << error;
        ExpectInstallerView(*release, c.image, c.dirOffset, files, c.name);
    }
}

TEST(BuildRelease, ReadDirectoryAndUnpackGiveBackTheFiles) {
    const std::array<Bytes, kEntryCount> files = SampleEntries();
    for (const ImageCase& c : Images()) {
        SCOPED_TRACE(c.name);
        std::string error;
        const Bytes release = BuildRelease(c.image, files, &error).value();
        const auto dir = wmrelease::ReadDirectory(release, &error);
        ASSERT_TRUE(dir) << error;
        EXPECT_EQ(dir->directoryOffset, c.dirOffset);
        EXPECT_EQ(size_t(dir->totalSize), release.size());
        for (int k = 0; k < kEntryCount; ++k) {
            EXPECT_EQ(dir->entries[size_t(k)].storedName, EntryNames[k]);
            EXPECT_EQ(size_t(dir->entries[size_t(k)].size), files[size_t(k)].size());
            EXPECT_EQ(dir->entries[size_t(k)].key, release[size_t(KeyPosition(k + 1) - 1)]);
        }
        const auto unpacked = wmrelease::UnpackEntries(release, &error);
        ASSERT_TRUE(unpacked) << error;
        EXPECT_TRUE(*unpacked == files);
    }
}

// Re-masks one 32-bit field of a built release's directory.
void PokeDirectory(Bytes& release, int32_t dirOffset, int field, int32_t value) {
    for (int i = 0; i < 4; ++i) {
        const int at = field + i;
        const uint8_t mask = release[size_t(kDosDirectoryOffset + at - kMaskDistance)];
        release[size_t(dirOffset + at)] = uint8_t(uint32_t(value) >> (8 * i)) ^ mask;
    }
}

TEST(UnpackEntries, ReadsOnlyWhatTheFileHolds) {
    const std::array<Bytes, kEntryCount> files = SampleEntries();
    std::string error;
    Bytes release = BuildRelease(Pattern(30000, 3), files, &error).value();
    const auto dir = wmrelease::ReadDirectory(release, &error).value();
    const int32_t sixth = dir.entries[5].offset;

    // Entry 2 with a negative size, entry 4 before the file's start, entry 5
    // past its end; the file itself ends 100 bytes into entry 6.
    PokeDirectory(release, 46000, kDirEntrySizes + 4 * 1, -5);
    PokeDirectory(release, 46000, kDirEntryOffsets + 4 * 3, -1);
    PokeDirectory(release, 46000, kDirEntryOffsets + 4 * 4, sixth + 1000000);
    release.resize(size_t(sixth) + 100);
    const auto unpacked = wmrelease::UnpackEntries(release, &error);
    ASSERT_TRUE(unpacked) << error;
    for (int k = 0; k < kEntryCount; ++k) {
        SCOPED_TRACE(EntryNames[k]);
        Bytes expected;
        if (k == 0 || k == 2) expected = files[size_t(k)];
        if (k == 5) expected.assign(files[5].begin(), files[5].begin() + 100);
        EXPECT_TRUE((*unpacked)[size_t(k)] == expected) << (*unpacked)[size_t(k)].size() << " bytes";
    }
    ASSERT_FALSE(files[1].empty() || files[3].empty() || files[4].empty()) << "the cases need data to lose";
}

// Input that the function under test must refuse with an error naming why.
struct Refusal {
    const char* name;
    Bytes input;
    const char* error;
};

template <typename Fn>
void ExpectRefusals(const std::vector<Refusal>& cases, Fn refuses) {
    for (const Refusal& c : cases) {
        std::string error;
        EXPECT_TRUE(refuses(c.input, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ReadDirectory, RefusesAFileTooShortForIt) {
    ExpectRefusals({
        {"under 46000 bytes", Pattern(45999, 4), "fewer than the 46000"},
        {"ends inside the directory", Pattern(46381, 5), "ends before its 382-byte directory at 46000"},
        {"image past 46000, directory missing",
         MakeElf({true, 64, 0, {{1, 0, 60000}}, {}, 60100}), "ends before its 382-byte directory at 60000"},
    }, [](const Bytes& file, std::string* error) { return !wmrelease::ReadDirectory(file, error); });
}

TEST(PlanRelease, TotalSizeMustFitSigned32Bits) {
    constexpr uint64_t kMax = uint64_t(INT32_MAX);
    constexpr uint64_t kFirst = kMax - kProgramHeadSize;  // fills the file to INT32_MAX
    struct Case {
        const char* name;
        uint64_t first, last;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {"empty entries", 0, 0, nullptr},
        {"exactly the largest total", kFirst, 0, nullptr},
        {"largest total split", kFirst - 10, 10, nullptr},
        {"one byte over", kFirst, 1, "would be 2147483648 bytes"},
        {"one entry over 32 bits", uint64_t(1) << 40, 0, "would be 1099511674158 bytes"},
        {"sizes that overflow a 64-bit sum", UINT64_MAX, UINT64_MAX, "more than the signed 32-bit total"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint64_t, kEntryCount> sizes{};
        sizes[0] = c.first;
        sizes[kEntryCount - 1] = c.last;
        std::string error;
        const auto layout = PlanRelease(Pattern(100, 6), sizes, &error);
        if (c.error == nullptr) {
            ASSERT_TRUE(layout) << error;
            EXPECT_EQ(uint64_t(layout->totalSize), kProgramHeadSize + c.first + c.last);
            EXPECT_EQ(layout->offsets[0], kProgramHeadSize);
            EXPECT_EQ(uint64_t(layout->offsets[kEntryCount - 1]), kProgramHeadSize + c.first);
        } else {
            EXPECT_FALSE(layout);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(BuildRelease, RefusesImagesTheInstallerCouldNotRead) {
    Bytes trailing = MakeElf({true, 64, 0, {{1, 0, 0x1000}}, {}, 0x1000});
    trailing.resize(50000, 0xAA);
    // The section table lies past the image's end: unreadable in the image,
    // but read from filler once the payload follows, ending past 46000.
    const Bytes cutShort = MakeElf({true, 0, 45900, {}, {{1, 0, 0}, {1, 0, 0}}, 1000});
    ExpectRefusals({
        {"unknown header, 46001 bytes", Pattern(46001, 7), "the installer could not find its directory"},
        {"bytes past the header's end and 46000", trailing, "would overlap the directory at 46000"},
        {"header tables past the image", cutShort, "look for its directory at 46032, not at 46000"},
        {"empty image", Bytes(), "18 of the 18 entry keys and 382 of the 382 directory mask bytes would fall"},
        {"MZ of 20 pages", WithBody(MakeMz(0, 20, 10240), 64), "would fall in the zero filler"},
    }, [](const Bytes& image, std::string* error) { return !BuildRelease(image, SampleEntries(), error); });
}

TEST(FillerProblem, CountsKeysAndMaskBytesPastTheImage) {
    // Position p (from 1) is file offset p - 1: in the filler once p > size.
    const int32_t lastKey = KeyPosition(kEntryCount);
    const int32_t firstMask = kDosDirectoryOffset + 1 - kMaskDistance;
    const int32_t lastMask = kDosDirectoryOffset + kDirectorySize - kMaskDistance;
    struct Case {
        size_t imageSize;
        int keys, masks;  // expected counts in the filler; 0 and 0: no warning
    };
    const Case cases[] = {
        {0, 18, 382},
        {size_t(std::min(lastKey, firstMask) - 1), 1, 382},
        {size_t(lastMask - 1), 0, 1},
        {size_t(std::max(lastKey, lastMask)), 0, 0},
        {100000, 0, 0},
    };
    ASSERT_LT(lastKey, firstMask) << "the table assumes the keys lie before the mask bytes";
    for (const Case& c : cases) {
        const std::string warning = wmrelease::FillerProblem(c.imageSize);
        if (c.keys == 0 && c.masks == 0) {
            EXPECT_EQ(warning, "") << c.imageSize;
            continue;
        }
        const std::string text = std::to_string(c.keys) + " of the 18 entry keys and " +
                                 std::to_string(c.masks) + " of the 382 directory mask bytes";
        EXPECT_NE(warning.find(text), std::string::npos) << c.imageSize << ": " << warning;
    }
}

}  // namespace
}  // namespace wm::test::tool
