// wmrelease stamp and wmrelease check: the release process's side of the
// installer's integrity test. In order: archives through libzip and the
// comparison of a stamped copy with its original; the record written in
// place; the commands' arguments and what check prints; StampArchive; the
// two commands.
#include "wmrelease/stamp.h"

#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "integrity/release_check.h"
#include "wmrelease/archive_pc.h"
#include "wmrelease/check_record.h"
#include "wmrelease/cli.h"
#include "wmrelease/commands.h"
#include "wmrelease/files.h"
#include "wmrelease/release_file.h"

namespace wmrelease {

namespace {

namespace fs = std::filesystem;

struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipDiscard>;

Zip OpenZip(const std::string& path, int flags, std::string* error) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), flags, &code);
    if (z == nullptr) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        *error = path + ": not a ZIP archive libzip can read (" + zip_error_strerror(&ze) +
                 "); stamp the release archive WM3000A3.ZIP";
        zip_error_fini(&ze);
    }
    return Zip(z);
}

std::string RawComment(zip_t* z) {
    int length = 0;
    const char* comment = zip_get_archive_comment(z, &length, ZIP_FL_ENC_RAW);
    return comment == nullptr ? std::string() : std::string(comment, size_t(length));
}

// Whether two entries' stored (compressed) bytes are the same.
bool SameStoredData(zip_t* a, zip_t* b, zip_uint64_t i) {
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> fa(zip_fopen_index(a, i, ZIP_FL_COMPRESSED), zip_fclose);
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> fb(zip_fopen_index(b, i, ZIP_FL_COMPRESSED), zip_fclose);
    if (!fa || !fb) return false;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    for (;;) {
        const zip_int64_t na = zip_fread(fa.get(), ba.data(), ba.size());
        const zip_int64_t nb = zip_fread(fb.get(), bb.data(), bb.size());
        if (na < 0 || na != nb) return false;
        if (na == 0) return true;
        if (std::memcmp(ba.data(), bb.data(), size_t(na)) != 0) return false;
    }
}

// The stamped copy must hold the original's entries unchanged: names,
// sizes, checksums, methods, times and stored bytes.
bool SameEntries(zip_t* original, zip_t* stamped, std::string* why) {
    const zip_int64_t n = zip_get_num_entries(original, 0);
    if (n != zip_get_num_entries(stamped, 0)) {
        *why = "the number of entries changed";
        return false;
    }
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t a, b;
        const char* nameA = zip_get_name(original, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        const char* nameB = zip_get_name(stamped, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (zip_stat_index(original, zip_uint64_t(i), 0, &a) != 0 ||
            zip_stat_index(stamped, zip_uint64_t(i), 0, &b) != 0 || nameA == nullptr || nameB == nullptr ||
            std::strcmp(nameA, nameB) != 0 || a.size != b.size || a.comp_size != b.comp_size || a.crc != b.crc ||
            a.comp_method != b.comp_method || a.mtime != b.mtime || !SameStoredData(original, stamped, zip_uint64_t(i))) {
            *why = "entry " + std::to_string(i + 1) + " (" + (nameA ? nameA : "?") + ") changed";
            return false;
        }
    }
    return true;
}

// A file next to the archive that is removed unless kept.
class TempCopy {
public:
    TempCopy(const std::string& of, std::string* error) {
        std::string name = of + ".stamp-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            *error = "cannot create a temporary file next to " + of + ": " + std::strerror(errno);
            return;
        }
        ::close(fd);
        path_ = name;
        std::error_code ec;
        fs::copy_file(of, path_, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            *error = "cannot copy " + of + ": " + ec.message();
            Remove();
        }
    }
    ~TempCopy() { Remove(); }
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // Renames the copy over target, with target's permissions.
    bool ReplaceTarget(const std::string& target, std::string* error) {
        std::error_code ec;
        fs::permissions(path_, fs::status(target).permissions(), ec);
        if (!ec) fs::rename(path_, target, ec);
        if (ec) {
            *error = "cannot replace " + target + ": " + ec.message();
            return false;
        }
        path_.clear();
        return true;
    }

private:
    void Remove() {
        if (path_.empty()) return;
        std::error_code ec;
        fs::remove(path_, ec);
        path_.clear();
    }
    std::string path_;
};

// Sets the comment of the archive at path, rewriting it through libzip.
bool SetComment(const std::string& path, const std::string& comment, std::string* error) {
    Zip z = OpenZip(path, 0, error);
    if (!z) return false;
    if (zip_set_archive_comment(z.get(), comment.data(), zip_uint16_t(comment.size())) != 0 ||
        zip_close(z.get()) != 0) {
        *error = path + ": cannot write the archive comment: " + zip_strerror(z.get());
        return false;
    }
    z.release();  // zip_close freed it
    return true;
}

std::optional<std::vector<uint8_t>> ReadAt(const std::string& path, int64_t offset, size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(n);
    if (!in.seekg(offset) || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(n))) return std::nullopt;
    return bytes;
}

bool WriteAt(const std::string& path, int64_t offset, const Tail& bytes) {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    return out.seekp(offset) && out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()) && out.flush();
}

// The record shown with anything but plain characters escaped.
std::string Shown(const uint8_t* bytes, size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = bytes[i];
        if (c >= ' ' && c <= '~' && c != '\\') {
            text += char(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            text += esc;
        }
    }
    return text;
}

// Whether the record's interpreted bytes (6 to 26) are hexadecimal text, as
// a check record's are: otherwise the archive has none, and its last bytes
// are whatever the archive ends with.
bool HoldsRecord(const wm::ReleaseCheckRun& run) {
    const int end = wm::kRecordCheckField[3] + wm::kRecordCheckDigits;
    for (int p = wm::kRecordLengthField; p < end; ++p)
        if (!std::isxdigit(run.record[p - 1])) return false;
    return true;
}

void PrintCheck(const std::string& path, const InstallerCheck& check) {
    const wm::ReleaseCheckRun& run = check.run;
    std::printf("archive         %s\n", path.c_str());
    std::printf("size            %d bytes\n", check.size);
    if (!run.opened) {
        std::printf("verdict         FAIL: the archive cannot be opened\n");
        return;
    }
    if (!run.recordRead) {
        std::printf("record          no check record: fewer than %d bytes at offset %d\n", wm::kRecordReadSize,
                    wm::WrapSub(check.size, wm::kRecordBack));
        std::printf("verdict         FAIL: no check record: stamp it with `wmrelease stamp %s`\n", path.c_str());
        return;
    }
    const bool record = HoldsRecord(run);
    // A field's text as read, or how its bytes read when there is no record.
    const auto field = [&](int position, int digits) {
        if (!record) return std::string("reads as");
        std::string text(1, '"');
        text.append(Shown(run.record + position - 1, size_t(digits))).append("\" =");
        return text;
    };
    if (record)
        std::printf("record          \"%s\" at offset %d\n", Shown(run.record, wm::kRecordReadSize).c_str(),
                    check.size - wm::kRecordBack);
    else
        std::printf("record          no check record: offsets %d to %d hold no hexadecimal length and check fields\n",
                    check.size - wm::kRecordBack + wm::kRecordLengthField - 1,
                    check.size - wm::kRecordBack + wm::kRecordCheckField[3] + wm::kRecordCheckDigits - 2);
    std::printf("length field    %s %d\n", field(wm::kRecordLengthField, wm::kRecordLengthDigits).c_str(),
                run.lengthValue);
    if (run.summedLength == check.size && wm::WrapSub(run.lengthValue, 2) != check.size)
        std::printf("summed length   %d bytes: the whole archive, as the length field less 2 lies outside %d to %d\n",
                    run.summedLength, wm::WrapSub(check.size, wm::kSummedWindow), check.size);
    else
        std::printf("summed length   %d bytes\n", run.summedLength);
    if (!run.summedInFull) std::printf("reading         stopped short: the archive could not be read in full\n");
    for (int k = 0; k < 4; ++k)
        std::printf("sum %d           %04X   check field %d %s %04X   %s\n", k + 1, run.sums[k], k + 1,
                    field(wm::kRecordCheckField[k], wm::kRecordCheckDigits).c_str(), run.checks[k],
                    run.sums[k] == run.checks[k] ? "equal" : "DIFFERENT");
    if (run.passed || record)
        std::printf("verdict         %s\n", run.passed ? "PASS" : "FAIL");
    else
        std::printf("verdict         FAIL: no check record: stamp it with `wmrelease stamp %s`\n", path.c_str());
}

}  // namespace

std::string NoArchive(const std::string& path) {
    std::string error;
    const std::optional<InputFile> file = InputFile::Open(path, &error);
    if (!file) return error;
    const Source source = file->source();
    if (file->size() < wm::kRecordBack)
        return path + (file->size() == 0 ? " is empty" : " has only " + std::to_string(file->size()) + " bytes") +
               ": no release archive, which ends in a " + std::to_string(wm::kRecordBack) +
               "-byte check record; make one with wmrelease release";
    // A program file or an image carries the installer's mark in its image.
    const std::optional<int32_t> end = ImageEnd(source);
    if (!end || !HoldsImageMark(source, *end).value_or(false)) return "";
    std::optional<ReleaseDirectory> dir = ReadDirectory(source, &error);
    if (dir && dir->totalSize == file->size())
        return path + " is the release program file; check the archive WM3000A3.ZIP that holds it (wmrelease "
                      "release makes both)";
    return path + " is an installer image, not a release archive; make the release with wmrelease release";
}

std::optional<StampResult> StampArchive(const std::string& path, std::string* error) {
    if (!UsableSize(path, error)) return std::nullopt;
    if (std::string why = NoArchive(path); !why.empty()) {
        *error = why;
        return std::nullopt;
    }
    Zip original = OpenZip(path, ZIP_RDONLY | ZIP_CHECKCONS, error);
    if (!original) return std::nullopt;
    if (zip_get_num_entries(original.get(), 0) <= 0) {
        *error = path + " is an empty ZIP archive: it holds no WM3000A3.EXE; make the release archive with "
                        "wmrelease release";
        return std::nullopt;
    }
    std::string ownComment = RawComment(original.get());
    ownComment.resize(ownComment.size() - OurTailSize(ownComment));

    TempCopy copy(path, error);
    if (!copy.ok()) return std::nullopt;
    // The form follows from the stamped size, which the comment's own length
    // changes: a leading-stretch record first, and the whole-archive tail
    // instead when the archive has grown past what that form can say.
    RecordForm form = RecordForm::LeadingStretch;
    Tail placeholder;
    std::string comment;
    StampResult result;
    for (;;) {
        placeholder = PlaceholderTail(form);
        comment = ownComment + std::string(placeholder.begin(), placeholder.end());
        if (comment.size() > 0xFFFF) {
            *error = path + ": its comment leaves no room for the check record (a ZIP comment holds 65535 bytes)";
            return std::nullopt;
        }
        if (!SetComment(copy.path(), comment, error)) return std::nullopt;
        result.size = int64_t(fs::file_size(copy.path()));
        if (FormFor(result.size) == form) break;
        form = FormFor(result.size);  // only ever from the leading stretch to the whole archive
    }
    const int64_t tailAt = result.size - int64_t(placeholder.size());
    const auto written = ReadAt(copy.path(), tailAt, placeholder.size());
    if (!written || *written != placeholder) {
        *error = path + ": the rewritten archive does not end in its comment";
        return std::nullopt;
    }
    result.summedLength = int32_t(SummedLengthFor(form, result.size));
    const auto sums = SumWithInstallerCode(copy.path(), result.summedLength, error);
    if (!sums) return std::nullopt;
    const auto tail = CompleteTail(form, result.size, *sums);
    if (!tail) {
        *error = path + ": no seal makes the sums of an archive of " + std::to_string(result.size) + " bytes come out";
        return std::nullopt;
    }
    if (!WriteAt(copy.path(), tailAt, *tail)) {
        *error = copy.path() + ": cannot write the check record";
        return std::nullopt;
    }

    // The copy replaces the archive only if it is the same archive with the
    // new comment and passes the installer's own test.
    std::copy(tail->begin(), tail->end(), comment.end() - int64_t(tail->size()));
    Zip stamped = OpenZip(copy.path(), ZIP_RDONLY | ZIP_CHECKCONS, error);
    if (!stamped) return std::nullopt;
    std::string why;
    if (RawComment(stamped.get()) != comment) why = "the comment reads back differently";
    else SameEntries(original.get(), stamped.get(), &why);
    if (why.empty()) {
        const auto check = RunInstallerCheck(copy.path(), error);
        if (!check) return std::nullopt;
        if (!check->run.passed) why = "the installer's test does not pass";
        if (check->run.summedLength != result.summedLength) why = "the installer sums another stretch";
        std::copy(std::begin(check->run.checks), std::end(check->run.checks), result.checks.begin());
    }
    if (!why.empty()) {
        *error = path + ": the stamped copy failed verification (" + why + "); the archive is unchanged";
        return std::nullopt;
    }
    if (!copy.ReplaceTarget(path, error)) return std::nullopt;
    return result;
}

namespace {

const CommandInfo kStampInfo = {
    "stamp", "ARCHIVE",
    "Writes the check record of the installer's integrity test into the release\n"
    "ZIP archive: the last 70 bytes of the archive comment, after any comment of\n"
    "the archive's own. A record written before is replaced. The entries are not\n"
    "touched, and the archive is replaced only once a stamped copy passes the\n"
    "installer's test.\n\n"
    "Archives of every size are stamped. Up to 1048643 bytes (stamped) the record\n"
    "names the stretch before it; a larger archive is summed whole, record\n"
    "included, and a 272-byte seal of letters before the record makes the four\n"
    "sums come out as its check fields.\n\n"
    "A symbolic link is followed: the archive it points to is stamped and the link\n"
    "stays as it is.\n\n"
    "Exit status: 0 stamped, 2 bad usage or not stamped (the archive is unchanged).\n",
    1};

const CommandInfo kCheckInfo = {
    "check", "ARCHIVE",
    "Runs the installer's integrity test on the archive, with the installer's own\n"
    "code, and shows the check record's fields, the summed length, the four sums\n"
    "and the verdict.\n\n"
    "Exit status: 0 the test passes, 1 it fails, 2 bad usage or a file that cannot\n"
    "be used: an empty file or one shorter than the record, the release program\n"
    "file or an installer image instead of the archive.\n",
    1};

}  // namespace

void PrintStamped(const std::string& path, const StampResult& result) {
    std::printf("stamped %s: %lld bytes, %d summed, sums %04X %04X %04X %04X\n", path.c_str(),
                static_cast<long long>(result.size), result.summedLength, result.checks[0], result.checks[1],
                result.checks[2], result.checks[3]);
}

int ReportCheck(const CommandInfo& info, const std::string& path) {
    std::string error;
    const auto check = RunInstallerCheck(path, &error);
    if (!check) return Error(info, error);
    if (const std::string why = NoArchive(path); !why.empty()) return Error(info, why);
    if (gVerbose || !check->run.passed) PrintCheck(path, *check);
    return check->run.passed ? kOk : kCheckFailed;
}

int Stamp(int argc, char** argv) {
    Args args;
    if (int code = ParseArgs(kStampInfo, argc, argv, &args); code >= 0) return code;
    std::string error;
    // A link is stamped where it points: the link stays a link, and the
    // archive it names is the one that gets its record.
    std::string path = args.files[0];
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path target = fs::canonical(path, ec);
        if (ec) return Error(kStampInfo, path + ": a link to nothing (" + ec.message() + ")");
        path = target.string();
        std::printf("%s is a link: stamping %s\n", args.files[0].c_str(), path.c_str());
    }
    const auto result = StampArchive(path, &error);
    if (!result) return Error(kStampInfo, error);
    PrintStamped(path, *result);
    return kOk;
}

int Check(int argc, char** argv) {
    Args args;
    if (int code = ParseArgs(kCheckInfo, argc, argv, &args); code >= 0) return code;
    return ReportCheck(kCheckInfo, args.files[0]);
}

}  // namespace wmrelease
