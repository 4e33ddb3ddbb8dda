// The subcommands of wmrelease. Each takes its own arguments (after the
// subcommand's name) and returns the process exit code: 0 success, 1 a
// check that failed, 2 unusable input or usage.
#pragma once

namespace wmrelease {

int Pack(int argc, char** argv);    // pack.cpp
int List(int argc, char** argv);    // pack.cpp
int Unpack(int argc, char** argv);  // pack.cpp
int Stamp(int argc, char** argv);   // stamp.cpp
int Check(int argc, char** argv);   // stamp.cpp

}  // namespace wmrelease
