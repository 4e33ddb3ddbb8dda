// The settings file WENDMOR.INS: any bytes read as the installer reads them,
// compared with the rules written out plainly here (a line ends at CR LF, a
// lone CR or a lone LF; Ctrl+Z ends the text; a line keeps its first 255
// characters), then saved and read back unchanged.
#include "driver/driver.h"
#include "fuzz/fuzz_support.h"
#include "install/state.h"

namespace {

constexpr const char* kSettings = "C:\\WENDMOR.INS";

// The first two lines of the text by the rules above; a missing line is empty.
void ReferenceLines(const std::string& bytes, std::string (&lines)[2]) {
    const std::string text = bytes.substr(0, bytes.find('\x1a'));
    size_t at = 0;
    for (std::string& line : lines) {
        if (at >= text.size()) break;
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        line = text.substr(at, std::min<size_t>(end - at, 255));
        at = end;
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n') ++at;
    }
}

std::string AsString(const wm::Text& t) { return std::string(reinterpret_cast<const char*>(t.ch), t.len); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace wm;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    sim::SimPc sim;
    sim.PutFile(kSettings, bytes);
    FUZZ_CHECK(!sim.Run([] {
                       ResetInstallerState();
                       LoadSettings();
                   }).exited,
               "reading the settings never ends the program");
    std::string expected[2];
    ReferenceLines(bytes, expected);
    const std::string source = AsString(SourceDir), install = AsString(InstallDir);
    FUZZ_CHECK(source == expected[0], "the first line is the release archive's directory");
    FUZZ_CHECK(install == expected[1], "the second line is the installation directory");
    FUZZ_CHECK(sim.OpenHandleCount() == 0, "the file is closed again");

    FUZZ_CHECK(!sim.Run([] { SaveSettings(); }).exited, "saving the settings never ends the program");
    FUZZ_CHECK(sim.FileBytes(kSettings) == source + "\r\n" + install + "\r\n", "saved as two CR LF lines");
    FUZZ_CHECK(!sim.Run([] {
                       ResetInstallerState();
                       LoadSettings();
                   }).exited,
               "reading the settings never ends the program");
    FUZZ_CHECK(AsString(SourceDir) == source && AsString(InstallDir) == install, "what was saved reads back");
    return 0;
}
