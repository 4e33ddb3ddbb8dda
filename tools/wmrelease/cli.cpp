#include "wmrelease/cli.h"

#include <cstdio>

namespace wmrelease {

int Error(const CommandInfo& info, const std::string& message, int code) {
    std::fprintf(stderr, "wmrelease %s: %s\n", info.name, message.c_str());
    return code;
}

int UsageError(const CommandInfo& info, const std::string& message) {
    std::fprintf(stderr, "wmrelease %s: %s\nusage: wmrelease %s %s   (wmrelease %s --help for more)\n", info.name,
                 message.c_str(), info.name, info.usage, info.name);
    return kUnusable;
}

int ParseArgs(const CommandInfo& info, int argc, char** argv, Args* args) {
    bool options = true, help = false, version = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            help = true;
        } else if (options && a == "--version") {
            version = true;
        } else if (options && info.takesForce && a == "--force") {
            args->force = true;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return UsageError(info, "unknown option '" + a + "'");
        } else {
            args->files.push_back(a);
        }
    }
    if (help) {
        std::printf("usage: wmrelease %s %s\n\n%s", info.name, info.usage, info.help);
        return kOk;
    }
    if (version) {
        std::printf("%s\n", kVersionLine);
        return kOk;
    }
    if (int(args->files.size()) != info.positionals)
        return UsageError(info, "expected " + std::to_string(info.positionals) + " argument" +
                                    (info.positionals == 1 ? "" : "s") + ", got " +
                                    std::to_string(args->files.size()));
    return -1;
}

}  // namespace wmrelease
