// What every wmrelease command shares on its command line: the exit codes,
// the argument rules, --help, and the wording of errors, so that a usage
// error reads the same whichever command it comes from.
#pragma once

#include <string>
#include <vector>

namespace wmrelease {

constexpr int kOk = 0;
constexpr int kCheckFailed = 1;
constexpr int kUnusable = 2;  // bad usage or unusable input

// One line, for --version.
constexpr char kVersionLine[] = "wmrelease 1.1 (Wendmoor 3000 release tool, release 3000-3)";

// The options a command takes besides --help and --version.
enum Option : unsigned {
    kTakesForce = 1,   // --force
    kTakesDryRun = 2,  // --dry-run
    kTakesQuiet = 4,   // --quiet
    kTakesImage = 8,   // --dos, --host: the installed image of that kind instead of IMAGE
};

struct CommandInfo {
    const char* name;
    const char* usage;  // the arguments
    const char* help;   // what --help prints after the usage line; ends with the exit status
    int positionals;
    unsigned options = 0;
    bool listsEntryNames = false;  // --help ends with the eighteen names
};

struct Args {
    std::vector<std::string> files;
    bool force = false, dryRun = false;
    std::string imageKind;  // "DOS" or "host" for --dos or --host
};

// The eighteen release files' names, in entry order, as --help lists them.
std::string EntryNameList();

// "wmrelease NAME: message" on standard error; returns code.
int Error(const CommandInfo& info, const std::string& message, int code = kUnusable);

// The message, then the command's usage line, on standard error; returns 2.
int UsageError(const CommandInfo& info, const std::string& message);

// Options may stand anywhere; "--" ends them. --help prints the help and
// --version the version line (exit 0). Returns -1 to go on, otherwise the
// exit code.
int ParseArgs(const CommandInfo& info, int argc, char** argv, Args* args);

}  // namespace wmrelease
