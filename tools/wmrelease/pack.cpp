// wmrelease pack, list and unpack: building a release file, showing its
// directory, and writing its files as the installer would. Every file is
// read and written block by block, never held whole.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "payload/program_file.h"
#include "wmrelease/cli.h"
#include "wmrelease/commands.h"
#include "wmrelease/release_file.h"

namespace wmrelease {

namespace {

namespace fs = std::filesystem;

constexpr CommandInfo kPackInfo = {
    "pack", "[--dos | --host] [--dry-run] [--quiet] IMAGE FOLDER RELEASE",
    "Builds RELEASE from the installer image IMAGE and the eighteen release files\n"
    "in FOLDER (found by name, in any case): the image, zero filler, the masked\n"
    "directory behind the image (at 46000 when the image ends before it), then\n"
    "the scrambled entries. RELEASE is replaced as a whole, mode 0755; its folder\n"
    "must exist. IMAGE must be an image of this installer (build/wminstall or\n"
    "build/wminstall-dos.exe), known by the mark the build puts into it; --dos or\n"
    "--host takes the installed one of that kind instead. A file in FOLDER that is\n"
    "none of the eighteen is left out with a warning. --dry-run says what would be\n"
    "written and writes nothing; --quiet prints only errors.\n"
    "Exit status: 0 written, 2 bad usage or unusable input.\n",
    3, kTakesDryRun | kTakesQuiet | kTakesImage, true};

constexpr CommandInfo kListInfo = {
    "list", "RELEASE",
    "Shows where the directory of RELEASE stands and what it holds: the total\n"
    "size and each entry's stored name, size, offset and key, and whether the\n"
    "total size matches the file's size, as the installer demands.\n"
    "Exit status: 0 it matches, 1 it does not, 2 bad usage or unusable input.\n",
    1};

constexpr CommandInfo kUnpackInfo = {
    "unpack", "[--force] RELEASE FOLDER",
    "Writes the eighteen files of RELEASE into FOLDER (made when missing) as the\n"
    "installer would: under the installer's own names, unscrambled, short where\n"
    "the file ends before an entry does, dated 18 February 1996 08:30:00 local\n"
    "time. A release whose total size does not match its file's size is refused,\n"
    "as the installer refuses it, unless --force is given. A file that is no\n"
    "release of this installer is refused even so.\n"
    "Exit status: 0 written, 1 total size mismatch, 2 bad usage, unusable input\n"
    "or a file that cannot be written.\n",
    2, kTakesForce};

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Edits (insert, delete, change) from a to b.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The eighteen files of a folder, by the installer's names in any case,
// opened but not read. Every problem is reported, not only the first; a file
// that is none of the eighteen is named in a warning, or offered as the
// near miss of a missing name.
bool OpenEntryFiles(const CommandInfo& info, const std::string& folder, std::vector<InputFile>* files) {
    std::error_code ec;
    std::map<std::string, std::vector<fs::path>> byName;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        byName[Upper(it->path().filename().string())].push_back(it->path());
    if (ec) {
        Error(info, "cannot read the folder " + folder + ": " + ec.message());
        return false;
    }
    std::map<std::string, fs::path> extra;  // upper-case name -> the file
    for (const auto& [name, paths] : byName) {
        bool known = false;
        for (int k = 0; k < wm::kEntryCount; ++k) known |= name == wm::EntryNames[k];
        if (!known)
            for (const fs::path& p : paths) extra[name] = p;
    }
    bool ok = true;
    const auto refuse = [&](const std::string& why) {
        ok = false;
        Error(info, why);
    };
    for (int k = 0; k < wm::kEntryCount; ++k) {
        const std::string name = wm::EntryNames[k];
        const auto found = byName.find(name);
        if (found == byName.end()) {
            std::string nearest;
            size_t best = 3;  // a near miss is at most two edits away
            for (const auto& [other, path] : extra)
                if (const size_t d = EditDistance(other, name); d < best) best = d, nearest = other;
            if (nearest.empty()) {
                refuse(folder + ": no file named " + name + " (in any case)");
            } else {
                refuse(folder + ": no file named " + name + " (in any case), but " +
                       extra[nearest].filename().string() + " is there: did you mean " + name + "?");
                extra.erase(nearest);
            }
            continue;
        }
        const std::vector<fs::path>& paths = found->second;
        if (paths.size() > 1) {
            std::string list;
            for (const fs::path& p : paths) list.append(" ").append(p.filename().string());
            refuse(folder + ": more than one file is named " + name + " when case is ignored:" + list);
            continue;
        }
        std::string error;
        std::optional<InputFile> file = InputFile::Open(paths[0].string(), &error);
        if (file)
            files->push_back(std::move(*file));
        else
            refuse(error);
    }
    for (const auto& [name, path] : extra)
        std::fprintf(stderr, "wmrelease %s: warning: %s is none of the eighteen release files and is left out\n",
                     info.name, path.string().c_str());
    return ok;
}

// Checks a release file before it is read: what it is when it is no
// release of this installer (a ZIP archive, an empty or short file, a file
// without the installer's mark), with what to run instead.
std::optional<ReleaseDirectory> OpenRelease(const CommandInfo& info, const InputFile& file) {
    const Source source = file.source();
    const std::string& path = file.path();
    uint8_t magic[4] = {};
    const int64_t got = source.read(0, magic, sizeof magic);
    const auto fail = [&](const std::string& message) {
        Error(info, message);
        return std::nullopt;
    };
    if (file.size() == 0)
        return fail(path + " is empty: a release file (WM3000A3.EXE) has at least " +
                    std::to_string(wm::kProgramHeadSize) + " bytes; make one with wmrelease pack");
    if (got == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] <= 8 && magic[3] <= 8)
        return fail(path + " is a ZIP archive (the release archive?), not the release file: unzip it and " +
                    info.name + " the WM3000A3.EXE it holds, or check the archive with wmrelease check");
    std::string error;
    std::optional<ReleaseDirectory> dir = ReadDirectory(source, &error);
    if (!dir) return fail(path + ": " + error + "; it is no release file of this installer");
    const std::optional<bool> marked = HoldsImageMark(source, dir->directoryOffset);
    if (!marked) return fail("cannot read " + path + ": " + std::strerror(errno));
    if (!*marked)
        return fail(path + " is no release file of this installer: it holds no installer image (its mark is "
                           "missing); make a release with wmrelease pack");
    return dir;
}

bool TotalMatches(const ReleaseDirectory& dir, int64_t fileSize) {
    return dir.totalSize >= 0 && int64_t(dir.totalSize) == fileSize;
}

std::string TotalVerdict(const ReleaseDirectory& dir, int64_t fileSize) {
    if (TotalMatches(dir, fileSize)) return "matches the file's size";
    return "differs from the file's size, " + std::to_string(fileSize) + " bytes";
}

std::string ProgramPath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? "" : self.parent_path().string();
}

}  // namespace

std::optional<std::string> InstalledImage(const CommandInfo& info, const std::string& kind) {
    const std::string name = kind == "DOS" ? "wminstall-dos.exe" : "wminstall";
    const std::string here = ProgramPath();
    // Installed: bin/wmrelease and libexec/wendmoor/IMAGE; in the build
    // tree the images stand beside the tool.
    for (const std::string& candidate : {here + "/../libexec/wendmoor/" + name, here + "/" + name}) {
        std::error_code ec;
        if (!here.empty() && fs::is_regular_file(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
    }
    Error(info, "no installed " + kind + " image: neither " + here + "/../libexec/wendmoor/" + name + " nor " + here +
                    "/" + name + " exists; build it (make build) or name the image");
    return std::nullopt;
}

bool PackRelease(const CommandInfo& info, const std::string& imagePath, const std::string& folder,
                 const std::string& releasePath, const std::vector<std::string>& alsoWritten, bool dryRun) {
    const auto fail = [&](const std::string& message) {
        Error(info, message);
        return false;
    };
    std::string error;
    const std::optional<InputFile> image = InputFile::Open(imagePath, &error);
    if (!image) return fail(error);
    std::vector<InputFile> files;
    if (!OpenEntryFiles(info, folder, &files)) return false;

    // Nothing is read before the sizes are known to fit.
    std::array<uint64_t, wm::kEntryCount> sizes{};
    std::array<Source, wm::kEntryCount> sources;
    const uint64_t limit = uint64_t(INT32_MAX);
    for (int k = 0; k < wm::kEntryCount; ++k) {
        sizes[size_t(k)] = uint64_t(files[size_t(k)].size());
        sources[size_t(k)] = files[size_t(k)].source();
        if (sizes[size_t(k)] > limit - wm::kProgramHeadSize)
            return fail(files[size_t(k)].path() + " has " + std::to_string(sizes[size_t(k)]) +
                        " bytes: too big, a release holds at most " + std::to_string(limit) +
                        " bytes in all (its total size is signed 32-bit)");
    }
    if (uint64_t(image->size()) > limit)
        return fail(imagePath + " has " + std::to_string(image->size()) + " bytes: too big for an installer image");

    // The installer finds its directory from its own header, so a file
    // without one is the wrong file given, not an image.
    const Source imageSource = image->source();
    const std::optional<int32_t> end = ImageEnd(imageSource);
    if (!end) return fail(imagePath + ": not a program image: its header is neither ELF nor MZ, or its tables cannot be read");
    const std::optional<ReleaseLayout> layout = PlanRelease(*end, uint64_t(image->size()), sizes, &error);
    if (!layout) return fail(imagePath + ": " + error);
    const std::string kind = ImageKind(imageSource);
    const std::optional<bool> marked = HoldsImageMark(imageSource, image->size());
    if (!marked) return fail("cannot read " + imagePath + ": " + std::strerror(errno));
    if (!*marked)
        return fail(imagePath + " is no image of this installer (it lacks the installer's mark; it is " +
                    (kind == "host" ? "some other ELF program" : "some other DOS program") +
                    "): pack build/wminstall or build/wminstall-dos.exe, or give --host or --dos");
    if (const std::string problem = FillerProblem(size_t(image->size())); !problem.empty())
        return fail(imagePath + ": " + problem);

    std::vector<FileId> inputs = {IdOf(*image)};
    for (const InputFile& f : files) inputs.push_back(IdOf(f));
    std::vector<std::string> outputs = alsoWritten;
    outputs.insert(outputs.begin(), releasePath);
    for (const std::string& out : outputs)
        if (const std::string clash = OutputIsAnInput(out, inputs); !clash.empty()) return fail(clash);

    if (gVerbose)
        std::printf("%s: the %s image of this installer, %" PRId64 " bytes\n", imagePath.c_str(), kind.c_str(),
                    image->size());
    if (dryRun) {
        if (gVerbose)
            std::printf("would write %s: %" PRId32 " bytes, directory at %" PRId32 ", %d entries\n",
                        releasePath.c_str(), layout->totalSize, layout->directoryOffset, wm::kEntryCount);
        return true;
    }
    std::optional<OutputFile> out = OutputFile::Create(releasePath, 0755, &error);
    if (!out) return fail(error);
    {
        Progress progress("wmrelease " + std::string(info.name) + ": writing " + releasePath, layout->totalSize);
        if (!WriteRelease(imageSource, sources, *layout, out->sink(), &progress, &error))
            return fail(releasePath + ": " + error);
    }
    if (const std::string problem = FinishedHeaderProblem(out->written(), *layout); !problem.empty())
        return fail(imagePath + ": " + problem);
    if (!out->Commit(&error)) return fail(error);
    if (gVerbose)
        std::printf("%s: %" PRId32 " bytes, directory at %" PRId32 ", %d entries\n", releasePath.c_str(),
                    layout->totalSize, layout->directoryOffset, wm::kEntryCount);
    return true;
}

int Pack(int argc, char** argv) {
    Args args;
    if (int code = ParseArgs(kPackInfo, argc, argv, &args); code >= 0) return code;
    if (!args.imageKind.empty()) {
        const std::optional<std::string> image = InstalledImage(kPackInfo, args.imageKind);
        if (!image) return kUnusable;
        args.files.insert(args.files.begin(), *image);
    }
    return PackRelease(kPackInfo, args.files[0], args.files[1], args.files[2], {}, args.dryRun) ? kOk : kUnusable;
}

int List(int argc, char** argv) {
    const CommandInfo& info = kListInfo;
    Args args;
    if (int code = ParseArgs(info, argc, argv, &args); code >= 0) return code;
    std::string error;
    const std::optional<InputFile> file = InputFile::Open(args.files[0], &error);
    if (!file) return Error(info, error);
    const std::optional<ReleaseDirectory> dir = OpenRelease(info, *file);
    if (!dir) return kUnusable;

    std::printf("release file:     %s, %" PRId64 " bytes\n", args.files[0].c_str(), file->size());
    if (dir->imageEnd >= 0)
        std::printf("image end:        %" PRId32 " (the %s image)\n", dir->imageEnd, ImageKind(file->source()).c_str());
    else
        std::printf("image end:        unknown (header neither ELF nor MZ, or unreadable)\n");
    std::printf("directory offset: %" PRId32 "\n", dir->directoryOffset);
    std::printf("total size:       %" PRId32 " (%s)\n\n", dir->totalSize, TotalVerdict(*dir, file->size()).c_str());
    std::printf(" k  %-12s  %-12s  %10s  %10s  key\n", "name", "stored name", "size", "offset");
    for (int k = 0; k < wm::kEntryCount; ++k) {
        const DirectoryEntry& e = dir->entries[size_t(k)];
        std::string stored;
        for (char c : e.storedName) stored += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
        std::printf("%2d  %-12s  %-12s  %10" PRId32 "  %10" PRId32 "  %02X\n", k + 1, wm::EntryNames[k],
                    stored.c_str(), e.size, e.offset, e.key);
    }
    return TotalMatches(*dir, file->size()) ? kOk : kCheckFailed;
}

int Unpack(int argc, char** argv) {
    const CommandInfo& info = kUnpackInfo;
    Args args;
    if (int code = ParseArgs(info, argc, argv, &args); code >= 0) return code;
    const std::string& releasePath = args.files[0];
    const fs::path folder = args.files[1];

    std::string error;
    const std::optional<InputFile> file = InputFile::Open(releasePath, &error);
    if (!file) return Error(info, error);
    const std::optional<ReleaseDirectory> dir = OpenRelease(info, *file);
    if (!dir) return kUnusable;
    if (!TotalMatches(*dir, file->size()) && !args.force)
        return Error(info,
                     releasePath + ": its total size, " + std::to_string(dir->totalSize) + ", " +
                         TotalVerdict(*dir, file->size()) +
                         "; the installer refuses it (\"Release file invalid\"); --force unpacks it all the same",
                     kCheckFailed);
    for (int k = 0; k < wm::kEntryCount; ++k)
        if (const std::string clash = OutputIsAnInput((folder / wm::EntryNames[k]).string(), {IdOf(*file)});
            !clash.empty())
            return Error(info, clash);

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return Error(info, "cannot make the folder " + folder.string() + ": " + ec.message());
    const Source source = file->source();
    int64_t total = 0;
    for (const DirectoryEntry& e : dir->entries) total += EntryBytesPresent(e, file->size());
    Progress progress("wmrelease unpack: writing into " + folder.string(), total);
    for (int k = 0; k < wm::kEntryCount; ++k) {
        const std::string path = (folder / wm::EntryNames[k]).string();
        const DirectoryEntry& e = dir->entries[size_t(k)];
        std::optional<OutputFile> out = OutputFile::Create(path, 0644, &error);
        if (!out || !UnpackEntry(source, e, out->sink(), &progress, &error) || !out->Commit(&error) ||
            !SetReleaseDate(path, &error))
            return Error(info, error);
        const int64_t present = EntryBytesPresent(e, file->size());
        if (present != int64_t(e.size))
            std::printf("%s: %" PRId64 " bytes (short: the directory gives %" PRId32 ")\n", path.c_str(), present, e.size);
        else
            std::printf("%s: %" PRId64 " bytes\n", path.c_str(), present);
    }
    return kOk;
}

}  // namespace wmrelease
