// Where the tests find the built programs and the source tree.
#pragma once

#include <string>

namespace wm::test {

std::string BuildDir();
std::string SourceDir();
std::string InstallerImage();  // build/wminstall
std::string ReleaseTool();     // build/wmrelease
// A fresh, empty temporary folder, removed when the test program ends.
std::string MakeTempDir(const std::string& tag);
// A file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace wm::test
