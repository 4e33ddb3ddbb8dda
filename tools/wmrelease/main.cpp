// wmrelease: the release maintainer's tool.
#include <cstdio>
#include <string>

#include "wmrelease/cli.h"
#include "wmrelease/commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

constexpr Command kCommands[] = {
    {"pack", wmrelease::Pack, "pack IMAGE FOLDER RELEASE   build a release file from an installer image and 18 files"},
    {"list", wmrelease::List, "list RELEASE                show the directory of a release file"},
    {"unpack", wmrelease::Unpack, "unpack RELEASE FOLDER       write the 18 files of a release as the installer would"},
    {"stamp", wmrelease::Stamp, "stamp ARCHIVE               write the check record into a release ZIP archive"},
    {"check", wmrelease::Check, "check ARCHIVE               run the installer's integrity test on an archive"},
    {"release", wmrelease::Release, "release IMAGE FOLDER OUTDIR the whole release: pack, zip, stamp, check, SHA256SUMS\n"
                                    "  release --dos|--host FOLDER OUTDIR   the same with the installed image of that kind"},
};

void Usage(FILE* out) {
    std::fprintf(out, "usage: wmrelease COMMAND [ARGS]   (wmrelease COMMAND --help for more)\n\ncommands:\n");
    for (const auto& c : kCommands) std::fprintf(out, "  %s\n", c.summary);
    std::fprintf(out, "\noptions: --help, --version\n%s", wmrelease::EntryNameList().c_str());
    std::fprintf(out, "\nExit status: 0 done, 1 a check that failed, 2 bad usage or unusable input.\n");
}

// As the commands word theirs: what is wrong, then the usage line.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "wmrelease: %s\nusage: wmrelease COMMAND [ARGS]   (wmrelease --help for more)\n",
                 message.c_str());
    return wmrelease::kUnusable;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return UsageError("no command given");
    const std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        Usage(stdout);
        return wmrelease::kOk;
    }
    if (first == "--version") {
        std::printf("%s\n", wmrelease::kVersionLine);
        return wmrelease::kOk;
    }
    for (const auto& c : kCommands)
        if (first == c.name) return c.run(argc - 2, argv + 2);
    if (first.size() > 1 && first[0] == '-') return UsageError("unknown option '" + first + "'");
    return UsageError("unknown command '" + first + "'");
}
