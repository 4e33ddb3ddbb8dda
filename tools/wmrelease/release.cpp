// wmrelease release: the whole release in one go, as a maintainer would
// make it step by step: pack, put the program file into the release
// archive, stamp it, check it, and write the checksums of both.
#include <openssl/evp.h>
#include <zip.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "payload/format.h"
#include "wmrelease/cli.h"
#include "wmrelease/commands.h"
#include "wmrelease/files.h"
#include "wmrelease/stamp.h"

namespace wmrelease {

namespace {

namespace fs = std::filesystem;

constexpr CommandInfo kReleaseInfo = {
    "release", "[--dos | --host] [--dry-run] [--quiet] IMAGE FOLDER OUTDIR",
    "Makes the release in OUTDIR (made when missing): packs IMAGE and the eighteen\n"
    "files in FOLDER into OUTDIR/WM3000A3.EXE as pack does, puts it into a new\n"
    "OUTDIR/WM3000A3.ZIP (deflated, mode 0755 kept for unzip), stamps the archive\n"
    "with its check record as stamp does, runs the installer's test on it as check\n"
    "does, and writes OUTDIR/SHA256SUMS for both files (sha256sum -c reads it).\n"
    "Existing files of those names are replaced; none of them may be an input.\n\n"
    "--dos or --host takes the installed image of that kind (libexec/wendmoor, or\n"
    "the build tree's) instead of IMAGE. --dry-run checks everything and says what\n"
    "would be written, writing nothing; --quiet prints only errors.\n\n"
    "The same image and files give the same bytes on every run: the archive's\n"
    "entry is dated 1996-02-18 08:30:00, the date of every installed file, or\n"
    "SOURCE_DATE_EPOCH (seconds since 1970, UTC) when that is set.\n\n"
    "Exit status: 0 made and the test passes, 1 the test fails, 2 bad usage,\n"
    "unusable input or a file that cannot be written.\n",
    3, kTakesDryRun | kTakesQuiet | kTakesImage, true};

constexpr char kProgramName[] = "WM3000A3.EXE";
constexpr char kArchiveName[] = "WM3000A3.ZIP";
constexpr char kSumsName[] = "SHA256SUMS";

struct DosStamp {
    uint16_t time = wm::kReleaseTimeWord, date = wm::kReleaseDateWord;
};

// The entry's date: the release date, or SOURCE_DATE_EPOCH in UTC, held
// to what a DOS date can say (1980 to 2107).
std::optional<DosStamp> EntryDate(std::string* error) {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    DosStamp stamp;
    if (epoch == nullptr) return stamp;
    char* end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (*epoch == '\0' || *end != '\0' || errno != 0 || seconds < 0) {
        *error = std::string("SOURCE_DATE_EPOCH=") + epoch + " is no count of seconds since 1970";
        return std::nullopt;
    }
    const std::time_t t = std::time_t(seconds);
    std::tm utc = {};
    gmtime_r(&t, &utc);
    if (utc.tm_year < 80) utc = std::tm{.tm_sec = 0, .tm_min = 0, .tm_hour = 0, .tm_mday = 1, .tm_mon = 0, .tm_year = 80};
    if (utc.tm_year > 207) utc = std::tm{.tm_sec = 58, .tm_min = 59, .tm_hour = 23, .tm_mday = 31, .tm_mon = 11, .tm_year = 207};
    stamp.date = uint16_t((utc.tm_year - 80) << 9 | (utc.tm_mon + 1) << 5 | utc.tm_mday);
    stamp.time = uint16_t(utc.tm_hour << 11 | utc.tm_min << 5 | utc.tm_sec / 2);
    return stamp;
}

struct ZipProgressState {
    Progress* progress;
    int64_t total, counted = 0;
};

void ZipProgress(zip_t*, double done, void* context) {
    auto* state = static_cast<ZipProgressState*>(context);
    const int64_t now = int64_t(done * double(state->total));
    state->progress->Advance(now - state->counted);
    state->counted = now;
}

// A new archive at path holding the file program under its own name,
// executable, with nothing that differs between runs or machines: the date
// given, Unix attributes, no extra fields. libzip writes a temporary file
// beside path and renames it, so no half archive is ever left under the name.
bool ZipProgram(const std::string& program, const std::string& path, const DosStamp& when, std::string* error) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (z == nullptr) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        *error = "cannot make " + path + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    std::error_code ec;
    const int64_t size = int64_t(fs::file_size(program, ec));
    Progress progress("wmrelease release: writing " + path, size);
    ZipProgressState context{&progress, size};
    zip_register_progress_callback_with_state(z, 0.01, ZipProgress, nullptr, &context);
    zip_source_t* source = zip_source_file(z, program.c_str(), 0, 0);
    const zip_int64_t entry = source == nullptr ? -1 : zip_file_add(z, kProgramName, source, ZIP_FL_ENC_CP437);
    if (entry < 0) zip_source_free(source);
    const zip_uint64_t i = zip_uint64_t(entry);
    const bool ok = entry >= 0 && zip_set_file_compression(z, i, ZIP_CM_DEFLATE, 9) == 0 &&
                    zip_file_set_dostime(z, i, when.time, when.date, 0) == 0 &&
                    zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, zip_uint32_t(0100755) << 16) == 0 &&
                    zip_close(z) == 0;
    if (!ok) {
        *error = "cannot write " + path + ": " + zip_strerror(z);
        zip_discard(z);
    }
    return ok;
}

// The SHA-256 of a file in hexadecimal, read block by block.
std::optional<std::string> Sha256(const std::string& path, std::string* error) {
    const std::optional<InputFile> file = InputFile::Open(path, error);
    if (!file) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) {
        *error = "cannot compute SHA-256 sums (libcrypto)";
        return std::nullopt;
    }
    const Source source = file->source();
    std::vector<uint8_t> block(1 << 18);
    for (int64_t at = 0; at < source.size;) {
        const int64_t got = source.read(at, block.data(), block.size());
        if (got <= 0) {
            *error = "cannot read " + path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        EVP_DigestUpdate(md.get(), block.data(), size_t(got));
        at += got;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(md.get(), digest, &length);
    std::string hex;
    for (unsigned k = 0; k < length; ++k) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", digest[k]);
        hex += two;
    }
    return hex;
}

// SHA256SUMS as sha256sum writes it: the sum, two spaces, the name.
bool WriteSums(const fs::path& outdir, std::string* error) {
    std::string text;
    for (const char* name : {kProgramName, kArchiveName}) {
        const std::optional<std::string> sum = Sha256((outdir / name).string(), error);
        if (!sum) return false;
        text += *sum + "  " + name + "\n";
    }
    std::optional<OutputFile> out = OutputFile::Create((outdir / kSumsName).string(), 0644, error);
    if (!out) return false;
    if (!out->sink()(reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
        *error = "cannot write " + (outdir / kSumsName).string() + ": " + std::strerror(errno);
        return false;
    }
    return out->Commit(error);
}

}  // namespace

int Release(int argc, char** argv) {
    const CommandInfo& info = kReleaseInfo;
    Args args;
    if (int code = ParseArgs(info, argc, argv, &args); code >= 0) return code;
    if (!args.imageKind.empty()) {
        const std::optional<std::string> image = InstalledImage(info, args.imageKind);
        if (!image) return kUnusable;
        args.files.insert(args.files.begin(), *image);
    }
    std::string error;
    const std::optional<DosStamp> when = EntryDate(&error);
    if (!when) return Error(info, error);
    const fs::path outdir = args.files[2];
    const std::string program = (outdir / kProgramName).string(), archive = (outdir / kArchiveName).string();
    const std::string sums = (outdir / kSumsName).string();
    std::error_code ec;
    if (fs::exists(outdir, ec) && !fs::is_directory(outdir, ec))
        return Error(info, outdir.string() + " is no folder: name a folder for the release");
    if (args.dryRun) {
        if (!PackRelease(info, args.files[0], args.files[1], program, {archive, sums}, true)) return kUnusable;
        if (gVerbose)
            std::printf("would write %s: the program file deflated, dated %04d-%02d-%02d %02d:%02d:%02d, stamped "
                        "and checked\nwould write %s: the SHA-256 sums of both\n",
                        archive.c_str(), (when->date >> 9) + 1980, (when->date >> 5) & 15, when->date & 31,
                        when->time >> 11, (when->time >> 5) & 63, (when->time & 31) * 2, sums.c_str());
        return kOk;
    }
    const bool made = fs::create_directories(outdir, ec);
    if (ec) return Error(info, "cannot make the folder " + outdir.string() + ": " + ec.message());

    if (!PackRelease(info, args.files[0], args.files[1], program, {archive, sums}, false)) {
        if (made) fs::remove(outdir, ec);  // nothing was written into it
        return kUnusable;
    }
    if (!ZipProgram(program, archive, *when, &error)) return Error(info, error);
    const auto stamped = StampArchive(archive, &error);
    if (!stamped) return Error(info, error);
    if (gVerbose) PrintStamped(archive, *stamped);
    const int verdict = ReportCheck(info, archive);
    if (verdict == kUnusable) return verdict;
    if (!WriteSums(outdir, &error)) return Error(info, error);
    if (gVerbose) std::printf("%s: SHA-256 of %s and %s\n", sums.c_str(), kProgramName, kArchiveName);
    return verdict;
}

}  // namespace wmrelease
