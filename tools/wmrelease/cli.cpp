#include "wmrelease/cli.h"

#include <cstdio>

#include "payload/program_file.h"
#include "wmrelease/files.h"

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

std::string EntryNameList() {
    std::string list = "\nThe eighteen release files, in entry order (found in any case):\n ";
    for (int k = 0, column = 1; k < wm::kEntryCount; ++k) {
        const std::string name = wm::EntryNames[k];
        if (column + 1 + name.size() > 78) {
            list += "\n ";
            column = 1;
        }
        list += " " + name;
        column += 1 + int(name.size());
    }
    return list + "\n";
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
        } else if (options && (info.options & kTakesForce) && a == "--force") {
            args->force = true;
        } else if (options && (info.options & kTakesDryRun) && a == "--dry-run") {
            args->dryRun = true;
        } else if (options && (info.options & kTakesQuiet) && (a == "--quiet" || a == "-q")) {
            gVerbose = false;
        } else if (options && (info.options & kTakesImage) && (a == "--dos" || a == "--host")) {
            const std::string kind = a == "--dos" ? "DOS" : "host";
            if (!args->imageKind.empty() && args->imageKind != kind)
                return UsageError(info, "--dos and --host exclude each other");
            args->imageKind = kind;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return UsageError(info, "unknown option '" + a + "'");
        } else {
            args->files.push_back(a);
        }
    }
    if (help) {
        std::printf("usage: wmrelease %s %s\n\n%s%s", info.name, info.usage, info.help,
                    info.listsEntryNames ? EntryNameList().c_str() : "");
        return kOk;
    }
    if (version) {
        std::printf("%s\n", kVersionLine);
        return kOk;
    }
    // --dos and --host stand for the IMAGE argument.
    const int expected = info.positionals - (args->imageKind.empty() ? 0 : 1);
    if (int(args->files.size()) != expected)
        return UsageError(info, "expected " + std::to_string(expected) + " argument" + (expected == 1 ? "" : "s") +
                                    (args->imageKind.empty() ? "" : " besides --" + std::string(args->imageKind == "DOS" ? "dos" : "host")) +
                                    ", got " + std::to_string(args->files.size()));
    return -1;
}

}  // namespace wmrelease
