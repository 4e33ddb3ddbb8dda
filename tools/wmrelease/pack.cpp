// wmrelease pack, list and unpack: building a release file, showing its
// directory, and writing its files as the installer would.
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
    "pack", "IMAGE FOLDER RELEASE",
    "Builds RELEASE from the installer image IMAGE and the eighteen release files\n"
    "in FOLDER (found by name, in any case): the image, zero filler, the masked\n"
    "directory behind the image (at 46000 when the image ends before it), then\n"
    "the scrambled entries. RELEASE is replaced as a whole, mode 0755. IMAGE must\n"
    "be a program image: an ELF file or a DOS MZ program.\n"
    "Exit status: 0 written, 2 bad usage or unusable input.\n",
    3, false};

constexpr CommandInfo kListInfo = {
    "list", "RELEASE",
    "Shows where the directory of RELEASE stands and what it holds: the total\n"
    "size and each entry's stored name, size, offset and key, and whether the\n"
    "total size matches the file's size, as the installer demands.\n"
    "Exit status: 0 it matches, 1 it does not, 2 bad usage or unusable input.\n",
    1, false};

constexpr CommandInfo kUnpackInfo = {
    "unpack", "[--force] RELEASE FOLDER",
    "Writes the eighteen files of RELEASE into FOLDER (made when missing) as the\n"
    "installer would: under the installer's own names, unscrambled, short where\n"
    "the file ends before an entry does, dated 18 February 1996 08:30:00 local\n"
    "time. A release whose total size does not match its file's size is refused,\n"
    "as the installer refuses it, unless --force is given.\n"
    "Exit status: 0 written, 1 total size mismatch, 2 bad usage, unusable input\n"
    "or a file that cannot be written.\n",
    2, true};

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The eighteen files of a folder, by the installer's names in any case. Every
// problem is reported, not only the first.
bool LoadEntryFiles(const CommandInfo& info, const std::string& folder, std::array<Bytes, wm::kEntryCount>* files) {
    std::error_code ec;
    std::map<std::string, std::vector<fs::path>> byName;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        byName[Upper(it->path().filename().string())].push_back(it->path());
    if (ec) {
        Error(info, "cannot read the folder " + folder + ": " + ec.message());
        return false;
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
            refuse(folder + ": no file named " + name + " (in any case)");
            continue;
        }
        const std::vector<fs::path>& paths = found->second;
        if (paths.size() > 1) {
            std::string list;
            for (const fs::path& p : paths) list.append(" ").append(p.filename().string());
            refuse(folder + ": more than one file is named " + name + " when case is ignored:" + list);
            continue;
        }
        if (!fs::is_regular_file(paths[0], ec)) {
            refuse(paths[0].string() + ": not a regular file");
            continue;
        }
        std::string error;
        std::optional<Bytes> bytes = ReadWholeFile(paths[0].string(), &error);
        if (bytes)
            (*files)[size_t(k)] = std::move(*bytes);
        else
            refuse(error);
    }
    return ok;
}

std::optional<Bytes> LoadRelease(const CommandInfo& info, const std::string& path,
                                 std::optional<ReleaseDirectory>* dir) {
    std::string error;
    std::optional<Bytes> release = ReadWholeFile(path, &error);
    if (release) *dir = ReadDirectory(*release, &error);
    if (!release || !*dir) {
        Error(info, release ? path + ": " + error : error);
        return std::nullopt;
    }
    return release;
}

bool TotalMatches(const ReleaseDirectory& dir, size_t fileSize) {
    return dir.totalSize >= 0 && size_t(dir.totalSize) == fileSize;
}

std::string TotalVerdict(const ReleaseDirectory& dir, size_t fileSize) {
    if (TotalMatches(dir, fileSize)) return "matches the file's size";
    return "differs from the file's size, " + std::to_string(fileSize) + " bytes";
}

}  // namespace

bool PackRelease(const CommandInfo& info, const std::string& imagePath, const std::string& folder,
                 const std::string& releasePath) {
    const auto fail = [&](const std::string& message) {
        Error(info, message);
        return false;
    };
    std::string error;
    const std::optional<Bytes> image = ReadWholeFile(imagePath, &error);
    if (!image) return fail(error);
    // The installer finds its directory from its own header, so a file
    // without one is the wrong file given, not an image.
    if (!ImageEnd(*image))
        return fail(imagePath + ": not a program image: its header is neither ELF nor MZ, or its tables cannot be read");
    std::array<Bytes, wm::kEntryCount> files;
    if (!LoadEntryFiles(info, folder, &files)) return false;

    const std::optional<Bytes> release = BuildRelease(*image, files, &error);
    if (!release) return fail(imagePath + ": " + error);
    if (!WriteWholeFile(releasePath, *release, &error, 0755)) return fail(error);

    std::printf("%s: %zu bytes, directory at %" PRId32 ", %d entries\n", releasePath.c_str(), release->size(),
                ReleaseDirectoryOffset(*release), wm::kEntryCount);
    return true;
}

int Pack(int argc, char** argv) {
    Args args;
    if (int code = ParseArgs(kPackInfo, argc, argv, &args); code >= 0) return code;
    return PackRelease(kPackInfo, args.files[0], args.files[1], args.files[2]) ? kOk : kUnusable;
}

int List(int argc, char** argv) {
    const CommandInfo& info = kListInfo;
    Args args;
    if (int code = ParseArgs(info, argc, argv, &args); code >= 0) return code;
    std::optional<ReleaseDirectory> dir;
    const std::optional<Bytes> release = LoadRelease(info, args.files[0], &dir);
    if (!release) return kUnusable;

    std::printf("release file:     %s, %zu bytes\n", args.files[0].c_str(), release->size());
    if (dir->imageEnd >= 0)
        std::printf("image end:        %" PRId32 "\n", dir->imageEnd);
    else
        std::printf("image end:        unknown (header neither ELF nor MZ, or unreadable)\n");
    std::printf("directory offset: %" PRId32 "\n", dir->directoryOffset);
    std::printf("total size:       %" PRId32 " (%s)\n\n", dir->totalSize,
                TotalVerdict(*dir, release->size()).c_str());
    std::printf(" k  %-12s  %-12s  %10s  %10s  key\n", "name", "stored name", "size", "offset");
    for (int k = 0; k < wm::kEntryCount; ++k) {
        const DirectoryEntry& e = dir->entries[size_t(k)];
        std::string stored;
        for (char c : e.storedName) stored += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
        std::printf("%2d  %-12s  %-12s  %10" PRId32 "  %10" PRId32 "  %02X\n", k + 1, wm::EntryNames[k],
                    stored.c_str(), e.size, e.offset, e.key);
    }
    return TotalMatches(*dir, release->size()) ? kOk : kCheckFailed;
}

int Unpack(int argc, char** argv) {
    const CommandInfo& info = kUnpackInfo;
    Args args;
    if (int code = ParseArgs(info, argc, argv, &args); code >= 0) return code;
    const std::string& releasePath = args.files[0];
    const fs::path folder = args.files[1];

    std::optional<ReleaseDirectory> dir;
    const std::optional<Bytes> release = LoadRelease(info, releasePath, &dir);
    if (!release) return kUnusable;
    if (!TotalMatches(*dir, release->size()) && !args.force)
        return Error(info,
                     releasePath + ": its total size, " + std::to_string(dir->totalSize) + ", " +
                         TotalVerdict(*dir, release->size()) +
                         "; the installer refuses it (\"Release file invalid\"); --force unpacks it all the same",
                     kCheckFailed);

    std::string error;
    const std::optional<std::array<Bytes, wm::kEntryCount>> files = UnpackEntries(*release, &error);
    if (!files) return Error(info, releasePath + ": " + error);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return Error(info, "cannot make the folder " + folder.string() + ": " + ec.message());
    for (int k = 0; k < wm::kEntryCount; ++k) {
        const std::string path = (folder / wm::EntryNames[k]).string();
        const Bytes& bytes = (*files)[size_t(k)];
        if (!WriteWholeFile(path, bytes, &error) || !SetReleaseDate(path, &error)) return Error(info, error);
        const int32_t size = dir->entries[size_t(k)].size;
        if (int64_t(bytes.size()) != int64_t(size))
            std::printf("%s: %zu bytes (short: the directory gives %" PRId32 ")\n", path.c_str(), bytes.size(), size);
        else
            std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    }
    return kOk;
}

}  // namespace wmrelease
