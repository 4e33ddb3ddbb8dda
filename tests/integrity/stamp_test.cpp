// The release process's side: the length field's characters and the sizes
// they allow, the record's layout, and stamping and checking real ZIP
// archives made with zip, through the functions and through the tool.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <zip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "driver/driver.h"
#include "harness/paths.h"
#include "integrity/reference.h"
#include "integrity/release_check.h"
#include "integrity/sums.h"
#include "simpc/sim_pc.h"
#include "wmrelease/archive_pc.h"
#include "wmrelease/check_record.h"
#include "wmrelease/stamp.h"

namespace wm::test {
namespace {

namespace fs = std::filesystem;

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

// The installer's own test on the simulated PC, on these bytes as
// C:\REL\WM3000A3.ZIP.
ReleaseCheckRun InstallerRun(const std::string& bytes) {
    sim::SimPc sim;
    sim.PutFile("C:\\REL\\WM3000A3.ZIP", bytes);
    wm::SourceDir = MakeText("C:\\REL");
    ReleaseCheckRun run{};
    sim.Run([&] { RunReleaseCheck(ReleaseArchiveName(), int32_t(bytes.size()), run); });
    return run;
}

// The four sums over bytes[0 .. n-1] by the core's block step.
Sums CoreSums(const std::string& bytes, size_t n) {
    uint16_t sums[4];
    for (int k = 0; k < 4; ++k) sums[k] = kSumParameters[k].seed;
    for (size_t at = 0; at < n; at += kSumBlockSize)
        BlockSums(sums, reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                  uint16_t(std::min<size_t>(kSumBlockSize, n - at)));
    return AsSums(sums);
}

// body, then the tail the release process writes at the end of an archive
// of that size: placeholder, sums over the stretch, completed.
std::string WithCompletedTail(std::string body, wmrelease::RecordForm form) {
    const wmrelease::Tail placeholder = wmrelease::PlaceholderTail(form);
    body.append(placeholder.begin(), placeholder.end());
    const int64_t size = int64_t(body.size());
    const auto sums = CoreSums(body, size_t(wmrelease::SummedLengthFor(form, size)));
    const auto tail = wmrelease::CompleteTail(form, size, sums);
    if (!tail) return "(no tail)";
    std::copy(tail->begin(), tail->end(), body.end() - int64_t(tail->size()));
    return body;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

TEST(RecordForm, HexadecimalLengthFieldForEverySizeAndTheStretchTheInstallerSums) {
    using wmrelease::RecordForm;
    struct Case {
        int64_t size;
        RecordForm form;
        std::string lengthField;
        int64_t summed;
    };
    const Case cases[] = {
        {70, RecordForm::LeadingStretch, "00002", 0},
        {1000, RecordForm::LeadingStretch, Hex(1000 - 68, 5), 930},
        {1048643, RecordForm::LeadingStretch, "FFFFF", 1048573},  // the largest five digits say
        {1048644, RecordForm::WholeArchive, "00000", 1048644},
        {1056765, RecordForm::WholeArchive, "00000", 1056765},
        {1056766, RecordForm::WholeArchive, "00000", 1056766},
        {3600000, RecordForm::WholeArchive, "00000", 3600000},
        {13981069, RecordForm::WholeArchive, "00000", 13981069},
        {40000000, RecordForm::WholeArchive, "00000", 40000000},
        {INT32_MAX, RecordForm::WholeArchive, "00000", INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(wmrelease::FormFor(c.size), c.form);
        EXPECT_EQ(wmrelease::SummedLengthFor(c.form, c.size), c.summed);
        const auto tail = wmrelease::CompleteTail(c.form, c.size, Sums{0x0123, 0xABCD, 0x0000, 0xFFFF});
        ASSERT_TRUE(tail.has_value());
        const std::string record(tail->end() - 70, tail->end());
        const std::string field = record.substr(kRecordLengthField - 1, kRecordLengthDigits);
        EXPECT_EQ(field, c.lengthField);
        EXPECT_TRUE(std::all_of(field.begin(), field.end(), IsHexDigit)) << field;
        // What the installer makes of it.
        EXPECT_EQ(WindowedSummedLength(ParseHexLong(T(tail->data() + tail->size() - 70 + kRecordLengthField - 1,
                                                      kRecordLengthDigits)),
                                       int32_t(c.size)),
                  c.summed);
    }
}

TEST(Record, FieldsStandWhereTheInstallerReadsThem) {
    const int64_t size = 1000000;
    const Sums sums = {0x0123, 0xABCD, 0x0000, 0xFFFF};
    const auto tail = wmrelease::CompleteTail(wmrelease::RecordForm::LeadingStretch, size, sums);
    ASSERT_TRUE(tail.has_value());
    ASSERT_EQ(tail->size(), 70u) << "the record alone";
    const std::string text(tail->begin(), tail->end());
    EXPECT_EQ(text.substr(0, 5), "WMCHK");
    EXPECT_EQ(text.substr(5, 5), Hex(uint32_t(size - 70 + 2), 5));
    EXPECT_EQ(text.substr(10, 16), "0123ABCD0000FFFF");
    EXPECT_EQ(text.substr(26), std::string(" Wendmoor 3000 release check record      ") + " \r\n");
    EXPECT_EQ(wmrelease::OurTailSize("notes" + text), 70u);
    EXPECT_EQ(wmrelease::OurTailSize(text.substr(1)), 0u);
    EXPECT_FALSE(wmrelease::CompleteTail(wmrelease::RecordForm::LeadingStretch, 1048644, sums).has_value())
        << "past what five digits say";
}

TEST(Seal, PrintableBeforeTheRecordAndRecognisedForTheNextStamp) {
    const std::string body = Noise(2000000, 3);
    const std::string stamped = WithCompletedTail(body, wmrelease::RecordForm::WholeArchive);
    const std::string tail = stamped.substr(body.size());
    ASSERT_EQ(tail.size(), size_t(wmrelease::kSealSize + 70));
    EXPECT_EQ(tail.substr(0, 8), "WMSEAL\r\n");
    for (int line = 0; line < wmrelease::kSealLines; ++line) {
        const std::string text = tail.substr(size_t(8 + line * 66), 66);
        EXPECT_EQ(text.substr(64), "\r\n") << line;
        for (char c : text.substr(0, 64)) EXPECT_TRUE(c >= '@' && c <= 'O') << line << ": " << int(c);
    }
    EXPECT_EQ(tail.substr(tail.size() - 70, 10), "WMCHK00000");
    EXPECT_EQ(wmrelease::OurTailSize("own comment" + tail), tail.size());
    EXPECT_EQ(wmrelease::OurTailSize(tail.substr(1)), 70u) << "a cut seal is not ours";
}

// The seal's free bits reach all four sums wherever the skipped bytes fall:
// they repeat every 256 bytes, so 256 sizes in a row are every case there is.
// Each archive passes the installer's own test, summed whole, and fails it
// after one changed byte, anywhere in the tail and at the body's ends.
TEST(Seal, TheInstallersTestPassesAtEveryAlignmentAndFailsOnAnyChangedByte) {
    for (int r = 0; r < 256; ++r) {
        SCOPED_TRACE(r);
        const std::string body = Noise(size_t(20000 + r), uint32_t(r));
        const std::string stamped = WithCompletedTail(body, wmrelease::RecordForm::WholeArchive);
        const ReleaseCheckRun run = InstallerRun(stamped);
        ASSERT_TRUE(run.passed);
        ASSERT_EQ(run.summedLength, int32_t(stamped.size())) << "the whole archive";
        if (r % 64 != 0) continue;
        std::vector<size_t> positions = {0, 1, body.size() - 2, body.size() - 1};
        for (size_t at = body.size(); at < stamped.size(); ++at) positions.push_back(at);
        for (size_t at : positions) {
            std::string changed = stamped;
            changed[at] = char(changed[at] ^ (1 << (at % 8)));
            ASSERT_FALSE(InstallerRun(changed).passed) << "byte " << at;
        }
    }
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
    EXPECT_EQ(stamped->checks, ReferenceSums(bytes, bytes.size() - 70));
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

// An archive written by libzip: one stored entry of n patterned bytes and
// this comment. Returns its size.
int64_t WriteStoredArchive(const std::string& path, size_t n, const std::string& comment) {
    const std::string data = Noise(n, uint32_t(n));
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (z == nullptr) return -1;
    zip_source_t* source = zip_source_buffer(z, data.data(), data.size(), 0);
    const zip_int64_t entry = zip_file_add(z, "WM3000A3.EXE", source, 0);
    if (entry < 0 || zip_set_file_compression(z, zip_uint64_t(entry), ZIP_CM_STORE, 0) != 0 ||
        zip_set_archive_comment(z, comment.data(), zip_uint16_t(comment.size())) != 0 || zip_close(z) != 0) {
        zip_discard(z);
        return -1;
    }
    return int64_t(fs::file_size(path));
}

// Flips one bit of the byte at offset in place; twice puts it back.
void FlipByte(const std::string& path, int64_t offset) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    char c = 0;
    f.seekg(offset);
    f.get(c);
    f.seekp(offset);
    f.put(char(c ^ 0x10));
}

// The sizes at the edges of the two forms, the old limits and well past
// them: each archive made so that it has exactly that size once stamped,
// stamped and checked by the tool, tested by the installer and by unzip, and
// failed by one changed byte wherever the installer's test reaches.
TEST_F(StampTest, EverySizeIsStampedAndCheckedAndOneChangedByteFailsIt) {
    const int64_t overhead = WriteStoredArchive(archive_, 0, "");  // headers and directory of one entry
    ASSERT_GT(overhead, 0);
    const std::string tool = Quoted(ReleaseTool());
    // 1,048,643 is the largest leading stretch; one byte more before the
    // stamp, and the archive is summed whole, with the seal: 1,048,916.
    for (const int64_t size : {overhead + 70, INT64_C(1048643), INT64_C(1048916), INT64_C(1056765),
                               INT64_C(1056766), INT64_C(3600000), INT64_C(13981069), INT64_C(40000000)}) {
        SCOPED_TRACE(size);
        const wmrelease::RecordForm form = wmrelease::FormFor(size);
        const int64_t tail = int64_t(wmrelease::PlaceholderTail(form).size());
        // The entry's data fills the size but for a little own comment.
        const int64_t padding = std::min<int64_t>(size - tail - overhead, 100);
        ASSERT_EQ(WriteStoredArchive(archive_, size_t(size - tail - overhead - padding),
                                     std::string(size_t(padding), 'c')),
                  size - tail);

        const Ran stamp = Shell(tool + " stamp " + Quoted(archive_));
        ASSERT_EQ(stamp.status, 0) << stamp.output;
        ASSERT_EQ(int64_t(fs::file_size(archive_)), size);
        const Ran check = Shell(tool + " check " + Quoted(archive_));
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_NE(check.output.find("verdict         PASS"), std::string::npos) << check.output;
        const ReleaseCheckRun run = InstallerRun(ReadAll(archive_));
        EXPECT_TRUE(run.passed);
        EXPECT_EQ(run.summedLength, wmrelease::SummedLengthFor(form, size));
        const Ran unzip = Shell("unzip -tq " + Quoted(archive_));
        EXPECT_EQ(unzip.status, 0) << unzip.output;

        // The first and middle bytes, the last before our tail, the length
        // and a check field; summed whole, the seal and the record's own
        // ends as well (in the leading-stretch form the installer neither
        // sums nor reads those).
        std::vector<int64_t> changes = {0, size / 2, size - tail - 1, size - 70 + kRecordLengthField - 1,
                                        size - 70 + kRecordCheckField[2] - 1 + 3};
        if (form == wmrelease::RecordForm::WholeArchive)
            changes.insert(changes.end(), {size - tail, size - tail + 20, size - 70, size - 30, size - 1});
        for (const int64_t at : changes) {
            SCOPED_TRACE(at);
            FlipByte(archive_, at);
            std::string error;
            const auto changed = wmrelease::RunInstallerCheck(archive_, &error);
            ASSERT_TRUE(changed.has_value()) << error;
            EXPECT_FALSE(changed->run.passed);
            if (at == 0) {
                EXPECT_EQ(Shell(tool + " check " + Quoted(archive_)).status, 1);
            }
            FlipByte(archive_, at);
        }
    }
}

// The smallest record there is: an archive of 70 bytes is its record alone,
// summing nothing, and passes with the four seeds in its check fields.
TEST(Record, SeventyBytesAreARecordAloneThatPassesAndFailsOnAChangedField) {
    const std::string stamped = WithCompletedTail("", wmrelease::RecordForm::LeadingStretch);
    ASSERT_EQ(stamped.size(), 70u);
    EXPECT_TRUE(InstallerRun(stamped).passed);
    for (int position = kRecordLengthField; position < kRecordCheckField[3] + kRecordCheckDigits; ++position) {
        std::string changed = stamped;
        changed[size_t(position - 1)] ^= 0x01;
        EXPECT_FALSE(InstallerRun(changed).passed) << "record byte " << position;
    }
}

TEST_F(StampTest, StampingAgainReplacesTheRecordAndKeepsTheArchivesOwnComment) {
    struct Case {
        const char* what;
        size_t stored;  // bytes of stored data added to the folder's files
        size_t tail;    // what the stamp puts after the archive's own comment
    };
    const Case cases[] = {
        {"the record of the leading stretch", 0, 70},
        {"summed whole, with the seal", 1100000, size_t(wmrelease::kSealSize) + 70},
    };
    const std::string own = "Release notes: see readme.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(archive_);
        if (c.stored > 0) {
            files_.push_back({"big.dat", Noise(c.stored, 6)});
            WriteAll(dir_ + "/big.dat", files_.back().second);
        }
        Zip(own);
        std::string error;
        ASSERT_TRUE(wmrelease::StampArchive(archive_, &error)) << error;
        const std::string first = ReadAll(archive_);
        ASSERT_TRUE(wmrelease::StampArchive(archive_, &error)) << error;
        EXPECT_TRUE(ReadAll(archive_) == first) << "a second stamp changes nothing";

        const std::string comment = ArchiveComment(archive_);
        EXPECT_EQ(comment.size(), own.size() + c.tail);
        EXPECT_EQ(comment.substr(0, own.size()), own);
        EXPECT_TRUE(comment.substr(own.size()) == first.substr(first.size() - c.tail)) << "our tail ends the archive";
        ExpectIntactZip();
    }
}

TEST_F(StampTest, AnArchiveThatCannotBeStampedIsLeftUnchanged) {
    struct Case {
        const char* what;
        std::string bytes;  // empty: zip the folder
        std::string says;
    };
    const Case cases[] = {
        {"not a ZIP archive", "PK but no archive" + std::string(80, '.'), "not a ZIP archive"},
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

// An archive nobody stamped: the tool says so plainly instead of showing
// its last bytes as a record, and still shows each sum beside the value its
// check field's bytes give, as the installer compares them.
TEST_F(StampTest, CheckOfAnArchiveWithoutARecordSaysSoAndShowsTheSums) {
    Zip();
    const std::string bytes = ReadAll(archive_);
    const Ran check = Shell(Quoted(ReleaseTool()) + " check " + Quoted(archive_));
    EXPECT_EQ(check.status, 1) << check.output;
    const int32_t at = int32_t(bytes.size()) - 70;
    EXPECT_NE(check.output.find("record          no check record: offsets " + std::to_string(at + 5) + " to " +
                                std::to_string(at + 25) + " hold no hexadecimal length and check fields\n"),
              std::string::npos)
        << check.output;
    const ReleaseCheckRun run = InstallerRun(bytes);
    for (int k = 0; k < 4; ++k) {
        const std::string line = "sum " + std::to_string(k + 1) + "           " + Hex(run.sums[k], 4) +
                                 "   check field " + std::to_string(k + 1) + " reads as " + Hex(run.checks[k], 4) +
                                 "   DIFFERENT\n";
        EXPECT_NE(check.output.find(line), std::string::npos) << line << check.output;
    }
    EXPECT_NE(check.output.find("verdict         FAIL: no check record: stamp it with `wmrelease stamp " + archive_ +
                                "`\n"),
              std::string::npos)
        << check.output;
    for (const char c : check.output) EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "plain text only";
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
        {"check " + Quoted(dir_), 2, "a folder, not a file"},
        {"check", 2, "usage: wmrelease check ARCHIVE"},
        {"check --help", 0, "Exit status: 0 the test passes, 1 it fails, 2 bad usage or a file that cannot\nbe used"},
        {"check " + Quoted(dir_ + "/plain.txt"), 2, "plain.txt has only 10 bytes: no release archive"},
        {"stamp " + Quoted(dir_ + "/plain.txt"), 2, "plain.txt has only 10 bytes: no release archive"},
        {"stamp " + Quoted(dir_ + "/missing.zip"), 2, "no such file"},
        {"stamp a b", 2, "usage: wmrelease stamp ARCHIVE"},
        {"stamp --help", 0, "Archives of every size are stamped."},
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
