// The subcommands of wmrelease. Each takes its own arguments (after the
// subcommand's name) and returns the process exit code: 0 success, 1 a
// check that failed, 2 unusable input or usage.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wmrelease {

int Pack(int argc, char** argv);    // pack.cpp
int List(int argc, char** argv);    // pack.cpp
int Unpack(int argc, char** argv);  // pack.cpp
int Stamp(int argc, char** argv);   // stamp.cpp
int Check(int argc, char** argv);   // stamp.cpp
int Release(int argc, char** argv); // release.cpp

struct CommandInfo;
// The steps that release chains, each reporting as the command info names.
// pack.cpp: IMAGE and FOLDER packed into RELEASE; false once the error is
// told. No output (RELEASE and alsoWritten) may be an input. A dry run
// checks everything and says what it would write.
bool PackRelease(const CommandInfo& info, const std::string& imagePath, const std::string& folder,
                 const std::string& releasePath, const std::vector<std::string>& alsoWritten, bool dryRun);

// pack.cpp: the installed image of this kind ("DOS" or "host"), or nullopt
// once the error is told.
std::optional<std::string> InstalledImage(const CommandInfo& info, const std::string& kind);

}  // namespace wmrelease
