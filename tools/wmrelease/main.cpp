// wmrelease: the release maintainer's tool.
#include <cstdio>
#include <cstring>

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
};

void Usage(FILE* out) {
    std::fprintf(out, "usage: wmrelease COMMAND [ARGS]   (wmrelease COMMAND --help for more)\n\ncommands:\n");
    for (const auto& c : kCommands) std::fprintf(out, "  %s\n", c.summary);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        Usage(stdout);
        return 0;
    }
    for (const auto& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "wmrelease: unknown command '%s'\n", argv[1]);
    Usage(stderr);
    return 2;
}
