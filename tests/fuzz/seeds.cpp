// wmfuzzseeds FOLDER: writes the seed corpus of every fuzz target into
// FOLDER/<target>/, always the same bytes (make fuzz-seeds puts them into
// tests/fuzz/corpus, and a test checks the committed ones are current).
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "integrity/reference.h"
#include "payload/program_file.h"

namespace {

namespace fs = std::filesystem;
using wm::test::Bytes;

fs::path gOut;

void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(gOut / target);
    std::ofstream(gOut / target / name, std::ios::binary | std::ios::trunc) << bytes;
}
void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    Seed(target, name, wm::test::AsString(bytes));
}

wm::test::EntryFiles DemoEntries() {
    wm::test::EntryFiles files;
    for (int k = 0; k < wm::kEntryCount; ++k) {
        std::ifstream in(fs::path(WM_SOURCE_DIR) / "demo/release" / wm::EntryNames[k], std::ios::binary);
        files[size_t(k)] = Bytes(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// An archive of `body` and a record whose length field names the body, with
// the body's sums, right or off by one.
std::string Archive(const std::string& body, bool right) {
    wm::test::Sums sums = wm::test::ReferenceSums(body, body.size());
    if (!right) sums[0] ^= 1;
    return wm::test::WithRecord(body, wm::test::Hex(uint32_t(body.size() + 2), wm::kRecordLengthDigits), sums);
}

std::string Body(size_t size, uint32_t seed) {
    std::string body(size, 0);
    for (char& c : body) c = char((seed = seed * 1103515245 + 12345) >> 16);
    return body;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    gOut = argv[1];
    using wm::fuzz::InputFromProgramFile;
    using wm::test::BuildSimRelease;

    // Program files: the demo release, the tests' sample entries, a release
    // of empty files, and one cut short.
    const Bytes demo = InputFromProgramFile(BuildSimRelease(DemoEntries()));
    const Bytes sample = InputFromProgramFile(BuildSimRelease());
    const Bytes empty = InputFromProgramFile(BuildSimRelease(wm::test::EntryFiles{}));
    const Bytes cut(sample.begin(), sample.end() - 100);
    for (const char* target : {"release", "wmrelease"}) {
        Seed(target, "demo-release", demo);
        Seed(target, "sample-release", sample);
        Seed(target, "empty-entries", empty);
        Seed(target, "cut-short", cut);
    }

    // Archives: passing and failing records, one over two sum blocks, one too
    // short for a record, and a length field outside the window.
    const std::string passing = Archive(Body(200, 1), true);
    for (const char* target : {"integrity", "wmrelease"}) {
        Seed(target, "passing", passing);
        Seed(target, "failing", Archive(Body(200, 2), false));
        Seed(target, "two-blocks", Archive(Body(16500, 3), true));
        Seed(target, "no-record", Body(60, 4));
        Seed(target, "length-outside", wm::test::WithRecord(Body(100, 5), "FFFFF", wm::test::Seeds()));
    }

    Seed("settings", "two-lines", std::string("C:\\WM3000A3\r\nC:\\WENDMOOR\r\n"));
    Seed("settings", "lone-cr-lf-ctrl-z", std::string("C:\\REL\rC:\\WM\n\x1a" "C:\\NOT\r\n"));
    Seed("settings", "long-line", std::string(300, 'D') + "\r\nC:\\WM");
    Seed("settings", "one-line", std::string("C:\\ONLY"));

    // Keys: the first byte is 1 for final, 2 for UTF-8.
    Seed("keys", "xterm-keys", std::string("\x02\x1b[21~\x1bOP\x1b[1;5P\x1b[A" "agree\r\n"));
    Seed("keys", "rxvt-linux", std::string("\x02\x1b[15$\x1b[21^\x1b[[A\x1b[a\x1bO2P"));
    Seed("keys", "utf8-latin1", std::string("\x02\xc3\xa9\xe2\x96\x91\xf0\x9f\x98\x80"));
    Seed("keys", "esc-alone-final", std::string("\x03\x1b"));
    Seed("keys", "latin1", std::string("\x01\xe9\x85z"));

    Seed("host_paths", "files-and-patterns",
         std::string("f WM.EXE\nf readme.txt\nf LongName.Text\nd Sub\nf Sub/a.b\nf sub2\n"
                     "*.*\n*\nWM.EXE\nwm.exe\nSUB\\*.B\nsub\\A.B\nD:\\SUB\\..\\WM?.*\n"));
    Seed("host_paths", "dots-and-roots",
         std::string("d Mail\nd Mail/In\nf Mail/In/x.y\n..\nD:\\..\\..\nMAIL\\IN\\..\\..\\..\n.\\MAIL\n\\\n"));
    Seed("host_paths", "case-twins", std::string("f abc\nf ABC\nf Abc.d\nd ABC.D2\n?BC*\nABC.*\n"));
    return 0;
}
