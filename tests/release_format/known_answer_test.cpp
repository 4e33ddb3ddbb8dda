// The release format as every release already packed has it, pinned by known
// answers: a release file and its stamped archive committed once (data/),
// and the format's facts written here as numbers. The installer and the tool
// read one set of constants, so a change there would pack and install
// consistently, pass every test that reads them, and break every release
// made before it; these tests never read them.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixture_inputs.h"
#include "harness/paths.h"
#include "install/state.h"
#include "integrity/release_check.h"
#include "payload/program_file.h"
#include "support/sim_release.h"
#include "wmrelease/release_file.h"
#include "wmrelease/stamp.h"

namespace wm::test::known {
namespace {

// ---- The format's facts, as numbers -------------------------------------------

constexpr size_t kDirectoryAt = 46000;  // when the image ends before it, as on DOS
constexpr size_t kDirectoryBytes = 382;
constexpr size_t kMaskBack = 22000;     // directory byte p is masked by byte p - 22,000
constexpr size_t KeyPositionOf(int k) { return 16385 + 397 * size_t(k - 1); }  // 1-based

struct SumSet {
    uint16_t seed;
    uint8_t skip;
    uint16_t mask;
};
constexpr SumSet kSums[4] = {{0x0000, 7, 0x5A5A}, {0xFFFF, 64, 0xA5C3}, {0x1D0F, 128, 0x0F1E}, {0x8408, 255, 0x3C96}};

// The check record: read from S - 70; the length field at S - 65 (five hex
// digits), the four check fields at S - 60, S - 56, S - 52, S - 48.
constexpr size_t kRecordBack = 70, kLengthBack = 65;
constexpr size_t kCheckBack[4] = {60, 56, 52, 48};

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
const Bytes& Release() {
    static const Bytes bytes = ReadAll(DataFile("WM3000A3.EXE"));
    return bytes;
}
const Bytes& Archive() {
    static const Bytes bytes = ReadAll(DataFile("WM3000A3.ZIP"));
    return bytes;
}

uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint32_t Hex(const Bytes& b, size_t at, size_t digits) {
    uint32_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const char c = char(b[at + i]);
        value = value * 16 + uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

// The 382 directory bytes at 46,000, unmasked.
Bytes PlainDirectory(const Bytes& release) {
    Bytes dir(kDirectoryBytes);
    for (size_t i = 0; i < kDirectoryBytes; ++i) dir[i] = release[kDirectoryAt + i] ^ release[kDirectoryAt + i - kMaskBack];
    return dir;
}

// CRC-16 with the polynomial 1021h bit by bit; blocks of 16,384 bytes, a
// byte left out where its in-block position (from 1) has the skip as its low
// 8 bits, the mask XORed in after every block.
std::array<uint16_t, 4> Sums(const Bytes& bytes, size_t n) {
    std::array<uint16_t, 4> sums{};
    for (size_t s = 0; s < 4; ++s) {
        uint16_t reg = kSums[s].seed;
        for (size_t start = 0; start < n; start += 16384) {
            for (size_t p = start; p < n && p < start + 16384; ++p) {
                if (((p - start + 1) & 0xFF) == kSums[s].skip) continue;
                reg = uint16_t(reg ^ (bytes[p] << 8));
                for (int bit = 0; bit < 8; ++bit) reg = uint16_t(reg & 0x8000 ? (reg << 1) ^ 0x1021 : reg << 1);
            }
            reg ^= kSums[s].mask;
        }
        sums[s] = reg;
    }
    return sums;
}

// ---- The release file -------------------------------------------------------------

TEST(KnownRelease, IsTheDocumentedLayoutByTheNumbers) {
    const Bytes& release = Release();
    const Bytes image = Image();
    const std::array<Bytes, 18> entries = Entries();
    ASSERT_EQ(release.size(), 46382u + 204u) << "the eighteen entries hold 204 bytes";
    EXPECT_TRUE(std::equal(image.begin(), image.end(), release.begin())) << "the image first";
    for (size_t i = image.size(); i < kDirectoryAt; ++i) ASSERT_EQ(release[i], 0) << "filler at " << i;

    const Bytes dir = PlainDirectory(release);
    EXPECT_EQ(Le32(dir, 0), release.size()) << "TotalSize";
    uint32_t next = 46382;
    for (int k = 1; k <= 18; ++k) {
        SCOPED_TRACE(kEntryNames[size_t(k - 1)]);
        const Bytes& entry = entries[size_t(k - 1)];
        const std::string name = kEntryNames[size_t(k - 1)];
        const size_t stored = 4 + 13 * size_t(k - 1);
        EXPECT_EQ(dir[stored], name.size());
        EXPECT_EQ(std::string(dir.begin() + long(stored) + 1, dir.begin() + long(stored) + 1 + long(name.size())), name);
        const uint32_t size = Le32(dir, 238 + 4 * size_t(k - 1));
        const uint32_t offset = Le32(dir, 310 + 4 * size_t(k - 1));
        ASSERT_EQ(size, entry.size());
        ASSERT_EQ(offset, next) << "entries back to back from 46,382";
        next += size;
        const uint8_t key = release[KeyPositionOf(k) - 1];
        EXPECT_NE(key, 0) << "a key that scrambles nothing would pin nothing";
        for (uint32_t j = 0; j < size; ++j) EXPECT_EQ(release[offset + j] ^ key, entry[j]) << "byte " << j;
    }
    EXPECT_EQ(next, release.size());
}

TEST(KnownRelease, PackingItsInputsGivesTheCommittedBytes) {
    std::string error;
    const std::optional<Bytes> packed = wmrelease::BuildRelease(Image(), Entries(), &error);
    ASSERT_TRUE(packed) << error;
    ASSERT_EQ(packed->size(), Release().size());
    for (size_t i = 0; i < packed->size(); ++i) ASSERT_EQ((*packed)[i], Release()[i]) << "byte " << i;
}

TEST(KnownRelease, TheInstallerWritesItsEighteenFiles) {
    sim::SimPc sim;
    PlaceRelease(sim, Release());
    sim.SetCurrentDir("C:\\DISK");
    TypeNewInstall(sim, "C:\\WM");
    const auto result = RunInstallerOn(sim);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    const std::array<Bytes, 18> entries = Entries();
    for (size_t k = 0; k < 18; ++k)
        EXPECT_EQ(sim.FileBytes(std::string("C:\\WM\\") + kEntryNames[k]), AsString(entries[k])) << kEntryNames[k];
}

TEST(KnownRelease, TheDosReleaseHasItsDirectoryAt46000) {
    const Bytes release = ReadAll(WM_DOS_RELEASE);
    ASSERT_GT(release.size(), 46382u);
    EXPECT_EQ(std::string(release.begin(), release.begin() + 2), "MZ");
    const Bytes dir = PlainDirectory(release);
    EXPECT_EQ(Le32(dir, 0), release.size()) << "TotalSize";
    EXPECT_EQ(Le32(dir, 310), 46382u) << "entry 1 right behind the directory";
}

// ---- The stamped archive -------------------------------------------------------------

TEST(KnownArchive, HoldsTheReleaseAndEndsInItsCheckRecord) {
    const Bytes& archive = Archive();
    const size_t S = archive.size();
    ASSERT_GT(S, kRecordBack);
    // The record is the end of the archive comment: the end record's comment
    // length reaches to the last byte.
    size_t end = S - 22;
    while (end > 0 && Le32(archive, end) != 0x06054B50) --end;
    ASSERT_GT(end, 0u) << "no end of central directory";
    EXPECT_EQ(end + 22 + (archive[end + 20] | archive[end + 21] << 8), S);
    EXPECT_EQ(std::string(archive.end() - long(kRecordBack), archive.end() - long(kRecordBack) + 5), "WMCHK");

    const uint32_t summed = Hex(archive, S - kLengthBack, 5) - 2;
    EXPECT_EQ(summed, S - kRecordBack) << "the record names the stretch before it";
    const std::array<uint16_t, 4> sums = Sums(archive, summed);
    for (size_t s = 0; s < 4; ++s) EXPECT_EQ(Hex(archive, S - kCheckBack[s], 4), sums[s]) << "check field " << s + 1;

    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &ze);
    zip_t* zip = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &ze);
    ASSERT_NE(zip, nullptr) << zip_error_strerror(&ze);
    ASSERT_EQ(zip_get_num_entries(zip, 0), 1);
    EXPECT_STREQ(zip_get_name(zip, 0, 0), "WM3000A3.EXE");
    Bytes held(Release().size() + 1);
    zip_file_t* file = zip_fopen_index(zip, 0, 0);
    ASSERT_NE(file, nullptr);
    held.resize(size_t(zip_fread(file, held.data(), held.size())));
    zip_fclose(file);
    zip_discard(zip);
    EXPECT_TRUE(held == Release()) << "the archive holds the committed release";
}

TEST(KnownArchive, TheInstallersTestPassesOnIt) {
    sim::SimPc sim;
    sim.MakeDirs("C:\\REL");
    sim.PutFile("C:\\REL\\WM3000A3.ZIP", AsString(Archive()));
    wm::SourceDir = MakeText("C:\\REL");
    ReleaseCheckRun run{};
    sim.Run([&] { RunReleaseCheck(ReleaseArchiveName(), int32_t(Archive().size()), run); });
    const std::array<uint16_t, 4> sums = Sums(Archive(), Archive().size() - kRecordBack);
    for (size_t s = 0; s < 4; ++s) EXPECT_EQ(run.sums[s], sums[s]) << "sum " << s + 1;
    EXPECT_TRUE(run.passed);
}

TEST(KnownArchive, StampingItAgainGivesTheCommittedBytes) {
    const std::string path = MakeTempDir("known") + "/WM3000A3.ZIP";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(Archive().data()), std::streamsize(Archive().size()));
    }
    std::string error;
    ASSERT_TRUE(wmrelease::StampArchive(path, &error)) << error;
    const Bytes stamped = ReadAll(path);
    ASSERT_EQ(stamped.size(), Archive().size());
    for (size_t i = 0; i < stamped.size(); ++i) ASSERT_EQ(stamped[i], Archive()[i]) << "byte " << i;
}

// ---- The shared constants themselves ------------------------------------------------

TEST(ReleaseFormat, TheSharedConstantsAreTheReleasedOnes) {
    struct Fact {
        const char* what;
        int64_t is, released;
    };
    std::vector<Fact> facts = {
        {"directory offset on DOS", kDosDirectoryOffset, 46000},
        {"directory size", kDirectorySize, 382},
        {"ProgramHead size", kProgramHeadSize, 46382},
        {"mask distance", kMaskDistance, 22000},
        {"TotalSize in the directory", kDirTotalSize, 0},
        {"StoredNames in the directory", kDirStoredNames, 4},
        {"stored name size", kStoredNameSize, 13},
        {"EntrySizes in the directory", kDirEntrySizes, 238},
        {"EntryOffsets in the directory", kDirEntryOffsets, 310},
        {"record read from S minus", kRecordBack, 70},
        {"record bytes read", kRecordReadSize, 67},
        {"length field position", kRecordLengthField, 6},
        {"length field digits", kRecordLengthDigits, 5},
        {"check field digits", kRecordCheckDigits, 4},
        {"summed window", kSummedWindow, 8192},
        {"sum block", kSumBlockSize, 16384},
        {"release date word", kReleaseDateWord, 0x2052},
        {"release time word", kReleaseTimeWord, 0x43C0},
    };
    for (int k = 1; k <= 18; ++k) facts.push_back({"key position", KeyPosition(k), int64_t(KeyPositionOf(k))});
    for (int s = 0; s < 4; ++s) {
        facts.push_back({"check field position", kRecordCheckField[s], 11 + 4 * s});
        facts.push_back({"sum seed", kSumParameters[s].seed, kSums[s].seed});
        facts.push_back({"sum skip", kSumParameters[s].skip, kSums[s].skip});
        facts.push_back({"sum mask", kSumParameters[s].mask, kSums[s].mask});
    }
    for (size_t i = 0; i < facts.size(); ++i) EXPECT_EQ(facts[i].is, facts[i].released) << facts[i].what << " (fact " << i << ")";
    for (size_t k = 0; k < 18; ++k) EXPECT_STREQ(EntryNames[k], kEntryNames[k]) << "entry " << k + 1;
}

}  // namespace
}  // namespace wm::test::known
