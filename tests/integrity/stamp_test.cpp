// The release process's side: the length field's characters and the sizes
// they allow, the record's layout, and stamping and checking real ZIP
// archives made with zip, through the functions and through the tool.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "driver/driver.h"
#include "harness/paths.h"
#include "integrity/reference.h"
#include "integrity/release_check.h"
#include "simpc/sim_pc.h"
#include "wmrelease/archive_pc.h"
#include "wmrelease/check_record.h"
#include "wmrelease/stamp.h"

namespace wm::test {
namespace {

namespace fs = std::filesystem;
using wmrelease::Span;

Text T(const uint8_t* bytes, size_t n) {
    Text t;
    t.len = uint8_t(n);
    for (size_t i = 0; i < n; ++i) t.ch[i] = bytes[i];
    return t;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Ran {
    int status = -1;
    std::string output;  // standard output and error
};

Ran Shell(const std::string& command) {
    Ran ran;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return ran;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) ran.output.append(buf, n);
    const int status = pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The archive comment as libzip reads it, byte for byte.
std::string ArchiveComment(const std::string& path) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (z == nullptr) return "(no archive)";
    int length = 0;
    const char* comment = zip_get_archive_comment(z, &length, ZIP_FL_ENC_RAW);
    std::string text = comment ? std::string(comment, size_t(length)) : std::string();
    zip_discard(z);
    return text;
}

void SetArchiveComment(const std::string& path, const std::string& comment) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), 0, &code);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(zip_set_archive_comment(z, comment.data(), zip_uint16_t(comment.size())), 0);
    ASSERT_EQ(zip_close(z), 0);
}

TEST(LengthField, StampableSizesFollowFromTheDigitRule) {
    // One digit says -48..41 or 68..200; the gap between them carries into
    // every longer field, so five digits say 2..3560776 and 4246736..13981000
    // (200 * 0x11111), and S - 68 must be one of them.
    const std::vector<Span> expected = {{70, 3560844}, {4246804, 13981068}};
    EXPECT_EQ(wmrelease::StampableSizes(), expected);
    struct Case {
        int64_t size;
        bool stampable;
    };
    const Case cases[] = {
        {69, false},       {70, true},        {1056765, true},   {1056766, true},  // past plain hex digits
        {3560844, true},   {3560845, false},  {4246803, false},  {4246804, true},
        {13981068, true},  {13981069, false}, {INT64_C(1) << 31, false},
    };
    for (const Case& c : cases) EXPECT_EQ(wmrelease::Stampable(c.size), c.stampable) << c.size;
}

TEST(LengthField, CharactersTheInstallerReadsBackAsTheValue) {
    struct Case {
        int64_t value;
        std::optional<std::string> field;  // nullopt: any field that reads as value
        bool sayable;
    };
    const Case cases[] = {
        {2, "00002", true},
        {0xFFFFF, "FFFFF", true},
        {0x100000, "G0000", true},  // plain digits run out: the letter after F
        {0xABCDE, "ABCDE", true},
        {3560776, std::nullopt, true},
        {3560777, std::nullopt, false},
        {4246735, std::nullopt, false},
        {4246736, std::nullopt, true},
        {13981000, std::string(5, char(255)), true},
        {13981001, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto field = wmrelease::LengthFieldFor(c.value);
        ASSERT_EQ(field.has_value(), c.sayable);
        if (!field) continue;
        EXPECT_EQ(ParseHexLong(T(field->data(), field->size())), c.value);
        if (c.field) {
            EXPECT_EQ(std::string(field->begin(), field->end()), *c.field);
        }
    }
}

TEST(Record, FieldsStandWhereTheInstallerReadsThem) {
    const int64_t size = 2000000;  // needs a letter beyond F
    const Sums sums = {0x0123, 0xABCD, 0x0000, 0xFFFF};
    const auto record = wmrelease::BuildRecord(size, sums);
    ASSERT_TRUE(record.has_value());
    const std::string text(record->begin(), record->end());
    EXPECT_EQ(text.substr(0, 5), "WMCHK");
    EXPECT_EQ(ParseHexLong(T(record->data() + kRecordLengthField - 1, kRecordLengthDigits)), size - 70 + 2);
    EXPECT_EQ(text.substr(10, 16), "0123ABCD0000FFFF");
    EXPECT_EQ(text.substr(26), std::string(" Wendmoor 3000 release check record      ") + " \r\n");
    EXPECT_TRUE(wmrelease::EndsWithRecord("notes" + text));
    EXPECT_FALSE(wmrelease::EndsWithRecord(text.substr(1)));
    EXPECT_FALSE(wmrelease::BuildRecord(4000000, sums).has_value()) << "inside the gap";
}

// A release folder with a few files zipped by zip.
class StampTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeTempDir("stamp");
        files_ = {{"readme.txt", "Wendmoor 3000\r\n"}, {"wm.exe", Noise(70000, 2)}, {"notes.txt", std::string(9000, 'n')}};
        for (const auto& [name, bytes] : files_) WriteAll(dir_ + "/" + name, bytes);
        archive_ = dir_ + "/WM3000A3.ZIP";
    }

    void Zip(const std::string& comment = "") {
        std::string command = "cd " + Quoted(dir_) + " && zip -q";
        if (!comment.empty()) command = "printf %s " + Quoted(comment) + " | (" + command + " -z";
        command += " WM3000A3.ZIP";
        for (const auto& f : files_) command += " " + f.first;
        if (!comment.empty()) command += ")";
        ASSERT_EQ(Shell(command).status, 0) << command;
    }

    // Every file comes out of the archive as it went in, and unzip finds
    // nothing wrong.
    void ExpectIntactZip() {
        const Ran test = Shell("unzip -tq " + Quoted(archive_));
        EXPECT_EQ(test.status, 0) << test.output;
        for (const auto& [name, bytes] : files_)
            EXPECT_EQ(Shell("unzip -p " + Quoted(archive_) + " " + name).output, bytes) << name;
    }

    std::string dir_, archive_;
    std::vector<std::pair<std::string, std::string>> files_;
};

TEST_F(StampTest, AStampedArchivePassesTheInstallersTestAndStaysAValidZip) {
    Zip();
    std::string error;
    const auto stamped = wmrelease::StampArchive(archive_, &error);
    ASSERT_TRUE(stamped.has_value()) << error;
    const std::string bytes = ReadAll(archive_);
    EXPECT_EQ(stamped->size, int64_t(bytes.size()));
    EXPECT_EQ(stamped->summedLength, int32_t(bytes.size()) - 70);
    EXPECT_EQ(stamped->sums, ReferenceSums(bytes, bytes.size() - 70));
    ExpectIntactZip();
    EXPECT_EQ(Shell("zipinfo " + Quoted(archive_)).status, 0);

    const auto check = wmrelease::RunInstallerCheck(archive_, &error);
    ASSERT_TRUE(check.has_value()) << error;
    EXPECT_TRUE(check->run.passed);
    EXPECT_EQ(check->run.summedLength, stamped->summedLength);

    // The same bytes as the installer's archive on the simulated PC.
    sim::SimPc sim;
    sim.PutFile("C:\\REL\\WM3000A3.ZIP", bytes);
    wm::SourceDir = MakeText("C:\\REL");
    bool passed = false;
    sim.Run([&] { passed = CheckRelease(ReleaseArchiveName(), int32_t(bytes.size())); });
    EXPECT_TRUE(passed);
}

TEST_F(StampTest, LargerArchivesGetTheOtherDigitCharacters) {
    // Past 1 MB the field needs a letter beyond F; past 4 MB codes above 122.
    struct Case {
        size_t data;
        uint8_t leading;  // the length field's first character
    };
    const Case cases[] = {{1100000, 'G'}, {4300000, 123}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        fs::remove(archive_);
        files_ = {{"big.dat", Noise(c.data, 6)}};
        WriteAll(dir_ + "/big.dat", files_[0].second);
        ASSERT_EQ(Shell("cd " + Quoted(dir_) + " && zip -q -0 WM3000A3.ZIP big.dat").status, 0);
        std::string error;
        ASSERT_TRUE(wmrelease::StampArchive(archive_, &error)) << error;
        const std::string bytes = ReadAll(archive_);
        EXPECT_EQ(uint8_t(bytes[bytes.size() - 70 + kRecordLengthField - 1]), c.leading);
        const auto check = wmrelease::RunInstallerCheck(archive_, &error);
        ASSERT_TRUE(check.has_value()) << error;
        EXPECT_TRUE(check->run.passed);
        EXPECT_EQ(check->run.summedLength, int32_t(bytes.size()) - 70);
        ExpectIntactZip();
    }
}

TEST_F(StampTest, StampingAgainReplacesTheRecordAndKeepsTheArchivesOwnComment) {
    Zip("Release notes: see readme.txt");
    std::string error;
    ASSERT_TRUE(wmrelease::StampArchive(archive_, &error)) << error;
    const std::string first = ReadAll(archive_);
    ASSERT_TRUE(wmrelease::StampArchive(archive_, &error)) << error;
    EXPECT_TRUE(ReadAll(archive_) == first) << "a second stamp changes nothing";

    const std::string comment = ArchiveComment(archive_);
    EXPECT_EQ(comment.size(), size_t(29 + 70));
    EXPECT_EQ(comment.substr(0, 29), "Release notes: see readme.txt");
    EXPECT_TRUE(comment.substr(29) == first.substr(first.size() - 70)) << "the record ends the archive";
    ExpectIntactZip();
}

TEST_F(StampTest, AnArchiveThatCannotBeStampedIsLeftUnchanged) {
    struct Case {
        const char* what;
        std::string bytes;  // empty: zip the folder
        std::string says;
    };
    // Stored random data lands the archive in the sizes no length field says.
    files_.push_back({"big.dat", Noise(3900000, 4)});
    WriteAll(dir_ + "/big.dat", files_.back().second);
    ASSERT_EQ(Shell("cd " + Quoted(dir_) + " && zip -q -0 WM3000A3.ZIP big.dat").status, 0);
    const Case cases[] = {
        {"too large for the length field", ReadAll(archive_), "stamped archives may have 70 to 3560844 and 4246804"},
        {"not a ZIP archive", "PK but no archive", "not a ZIP archive"},
        {"a record too many for the comment", "", "no room"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.bytes;
        if (bytes.empty()) {
            // A comment of 65500 bytes leaves no room for 70 more.
            fs::remove(archive_);
            ASSERT_EQ(Shell("cd " + Quoted(dir_) + " && zip -q WM3000A3.ZIP readme.txt").status, 0);
            SetArchiveComment(archive_, std::string(65500, 'c'));
            bytes = ReadAll(archive_);
        }
        WriteAll(archive_, bytes);
        std::string error;
        EXPECT_FALSE(wmrelease::StampArchive(archive_, &error).has_value());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(ReadAll(archive_) == bytes) << "the archive is unchanged";
        int leftovers = 0;
        for (const auto& e : fs::directory_iterator(dir_))
            leftovers += e.path().filename().string().find(".stamp-") != std::string::npos;
        EXPECT_EQ(leftovers, 0) << "no temporary copy is left";
    }
}

// zip, wmrelease stamp, wmrelease check and unzip -t, as a maintainer runs
// them; then one changed byte.
TEST_F(StampTest, TheToolStampsAndChecksARealArchive) {
    Zip();
    const std::string tool = Quoted(ReleaseTool());
    const Ran stamp = Shell(tool + " stamp " + Quoted(archive_));
    ASSERT_EQ(stamp.status, 0) << stamp.output;
    const Ran pass = Shell(tool + " check " + Quoted(archive_));
    EXPECT_EQ(pass.status, 0) << pass.output;
    EXPECT_NE(pass.output.find("verdict         PASS"), std::string::npos) << pass.output;
    const std::string bytes = ReadAll(archive_);
    const std::string summed = "summed length   " + std::to_string(bytes.size() - 70) + " bytes\n";
    EXPECT_NE(pass.output.find(summed), std::string::npos) << pass.output;
    EXPECT_EQ(Shell("unzip -tq " + Quoted(archive_)).status, 0);

    for (size_t offset : {size_t(0), size_t(20000), bytes.size() - 71}) {
        SCOPED_TRACE(offset);
        std::string changed = bytes;
        changed[offset] = char(changed[offset] ^ 0x40);
        WriteAll(archive_, changed);
        const Ran fail = Shell(tool + " check " + Quoted(archive_));
        EXPECT_EQ(fail.status, 1) << fail.output;
        EXPECT_NE(fail.output.find("DIFFERENT"), std::string::npos) << fail.output;
        EXPECT_NE(fail.output.find("verdict         FAIL"), std::string::npos) << fail.output;
    }
}

TEST_F(StampTest, TheToolExplainsUnusableInput) {
    const std::string tool = Quoted(ReleaseTool());
    WriteAll(dir_ + "/plain.txt", "no archive");
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {"check " + Quoted(dir_ + "/missing.zip"), 2, "no such file"},
        {"check " + Quoted(dir_), 2, "not a regular file"},
        {"check", 2, "usage: wmrelease check ARCHIVE"},
        {"check --help", 0, "Exit status: 0 the test passes, 1 it fails, 2 bad usage or a file that cannot\nbe used"},
        {"check " + Quoted(dir_ + "/plain.txt"), 1, "record          none"},  // shorter than a record
        {"stamp " + Quoted(dir_ + "/plain.txt"), 2, "not a ZIP archive"},
        {"stamp " + Quoted(dir_ + "/missing.zip"), 2, "no such file"},
        {"stamp a b", 2, "usage: wmrelease stamp ARCHIVE"},
        {"stamp --help", 0, "stamped archives may have\n70 to 3560844 and 4246804 to 13981068 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran ran = Shell(tool + " " + c.args);
        EXPECT_EQ(ran.status, c.status) << ran.output;
        EXPECT_NE(ran.output.find(c.says), std::string::npos) << ran.output;
    }
}

}  // namespace
}  // namespace wm::test
