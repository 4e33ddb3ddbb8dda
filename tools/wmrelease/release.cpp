// wmrelease release: the whole release in one go, as a maintainer would
// make it step by step: pack, put the program file into the release
// archive, stamp it and check it.
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "wmrelease/cli.h"
#include "wmrelease/commands.h"
#include "wmrelease/stamp.h"

namespace wmrelease {

namespace {

namespace fs = std::filesystem;

constexpr CommandInfo kReleaseInfo = {
    "release", "IMAGE FOLDER OUTDIR",
    "Makes the release in OUTDIR (made when missing): packs IMAGE and the eighteen\n"
    "files in FOLDER into OUTDIR/WM3000A3.EXE as pack does, puts it into a new\n"
    "OUTDIR/WM3000A3.ZIP (deflated, mode 0755 kept for unzip), stamps the archive\n"
    "with its check record as stamp does and runs the installer's test on it as\n"
    "check does. Existing files of those names are replaced.\n\n"
    "Exit status: 0 made and the test passes, 1 the test fails, 2 bad usage,\n"
    "unusable input or a file that cannot be written.\n",
    3, false};

constexpr char kProgramName[] = "WM3000A3.EXE";
constexpr char kArchiveName[] = "WM3000A3.ZIP";

// A new archive at path holding the file program under its own name, with
// its time and an executable mode. libzip writes a temporary file beside
// path and renames it, so no half archive is ever left under the name.
bool ZipProgram(const std::string& program, const std::string& path, std::string* error) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (z == nullptr) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        *error = "cannot make " + path + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    zip_source_t* source = zip_source_file(z, program.c_str(), 0, 0);
    const zip_int64_t entry = source == nullptr ? -1 : zip_file_add(z, kProgramName, source, ZIP_FL_ENC_CP437);
    if (entry < 0) zip_source_free(source);
    const bool ok = entry >= 0 &&
                    zip_file_set_external_attributes(z, zip_uint64_t(entry), 0, ZIP_OPSYS_UNIX,
                                                     zip_uint32_t(0100755) << 16) == 0 &&
                    zip_close(z) == 0;
    if (!ok) {
        *error = "cannot write " + path + ": " + zip_strerror(z);
        zip_discard(z);
    }
    return ok;
}

}  // namespace

int Release(int argc, char** argv) {
    const CommandInfo& info = kReleaseInfo;
    Args args;
    if (int code = ParseArgs(info, argc, argv, &args); code >= 0) return code;
    const fs::path outdir = args.files[2];
    std::error_code ec;
    const bool made = fs::create_directories(outdir, ec);
    if (ec) return Error(info, "cannot make the folder " + outdir.string() + ": " + ec.message());
    const std::string program = (outdir / kProgramName).string(), archive = (outdir / kArchiveName).string();

    if (!PackRelease(info, args.files[0], args.files[1], program)) {
        if (made) fs::remove(outdir, ec);  // nothing was written into it
        return kUnusable;
    }
    std::string error;
    if (!ZipProgram(program, archive, &error)) return Error(info, error);
    const auto stamped = StampArchive(archive, &error);
    if (!stamped) return Error(info, error);
    PrintStamped(archive, *stamped);
    return ReportCheck(info, archive);
}

}  // namespace wmrelease
