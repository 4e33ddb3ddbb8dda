// The wmrelease binary's pack, list and unpack commands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <functional>

#include "fixtures.h"
#include "harness/paths.h"
#include "payload/program_file.h"
#include "wmrelease/cli.h"
#include "wmrelease/image_mark.h"

namespace wm::test::tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCommands[] = {"pack", "list", "unpack", "stamp", "check", "release"};

// A DOS image of this installer of 30,000 bytes: an MZ header whose page
// counts say 30,000 (58 full pages and 304 bytes), over patterned bytes that
// hold the installer's mark.
Bytes SmallMzImage() {
    Bytes image = Pattern(30000, 11);
    const Bytes header = MakeMz(304, 59, 6);
    std::copy(header.begin(), header.end(), image.begin());
    const std::string mark = wmrelease::InstallerImageMark();
    std::copy(mark.begin(), mark.end(), image.begin() + 100);
    return image;
}

class ReleaseToolTest : public ::testing::Test {
public:
    void SetUp() override {
        umask(022);
        dir_ = MakeTempDir("tool");
        files_ = SampleEntries();
        fs::create_directory(Folder());
        WriteEntryFolder(Folder(), files_, Spelling::Mixed);
        WriteFile(SmallImage(), SmallMzImage());
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string Folder() const { return Path("files"); }
    std::string SmallImage() const { return Path("small.img"); }
    // Removes the entry file of this name, however the folder spells it.
    void RemoveEntry(const std::string& upperName) const {
        for (const auto& e : fs::directory_iterator(Folder())) {
            std::string name = e.path().filename().string();
            for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            if (name == upperName) fs::remove(e.path());
        }
    }

    // Packs image into a release, unpacks it again and checks every file.
    void RoundTrip(const std::string& image, int32_t dirOffset) {
        const std::string release = Path("WM3000A3.EXE"), out = Path("out");
        const RunResult pack = RunTool({"pack", image, Folder(), release});
        ASSERT_EQ(pack.code, 0) << pack.err;
        EXPECT_NE(pack.out.find("directory at " + std::to_string(dirOffset)), std::string::npos) << pack.out;
        struct stat st = {};
        ASSERT_EQ(stat(release.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);

        const RunResult unpack = RunTool({"unpack", release, out});
        ASSERT_EQ(unpack.code, 0) << unpack.err;
        std::tm when = {};
        when.tm_year = 96, when.tm_mon = 1, when.tm_mday = 18, when.tm_hour = 8, when.tm_min = 30;
        when.tm_isdst = -1;
        const std::time_t releaseDate = std::mktime(&when);
        for (int k = 0; k < kEntryCount; ++k) {
            const std::string path = out + "/" + EntryNames[k];
            EXPECT_TRUE(ReadFile(path) == files_[size_t(k)]) << EntryNames[k];
            ASSERT_EQ(stat(path.c_str(), &st), 0) << EntryNames[k];
            EXPECT_EQ(st.st_mtime, releaseDate) << EntryNames[k];
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), kEntryCount);
    }

    std::string dir_;
    std::array<Bytes, kEntryCount> files_;
};

TEST_F(ReleaseToolTest, PackThenUnpackGivesBackTheFilesForTheRealInstaller) {
    const int32_t end = int32_t(fs::file_size(InstallerImage()));
    RoundTrip(InstallerImage(), DirectoryOffsetFor(end));
}

TEST_F(ReleaseToolTest, PackThenUnpackGivesBackTheFilesForASmallImage) { RoundTrip(SmallImage(), 46000); }

TEST_F(ReleaseToolTest, ListShowsTheDirectoryAndWhetherTheTotalMatches) {
    const std::string release = Path("rel");
    ASSERT_EQ(RunTool({"pack", SmallImage(), Folder(), release}).code, 0);
    const RunResult list = RunTool({"list", release});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("directory offset: 46000\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("image end:        30000 (the DOS image)\n"), std::string::npos) << list.out;
    const Bytes bytes = ReadFile(release);
    EXPECT_NE(list.out.find("total size:       " + std::to_string(bytes.size()) + " (matches the file's size)"),
              std::string::npos)
        << list.out;
    int32_t offset = kProgramHeadSize;
    for (int k = 0; k < kEntryCount; ++k) {
        char line[128];
        std::snprintf(line, sizeof line, "%2d  %-12s  %-12s  %10zu  %10d  %02X\n", k + 1, EntryNames[k],
                      EntryNames[k], files_[size_t(k)].size(), offset, bytes[size_t(KeyPosition(k + 1) - 1)]);
        EXPECT_NE(list.out.find(line), std::string::npos) << "missing: " << line << list.out;
        offset += int32_t(files_[size_t(k)].size());
    }

    Bytes longer = bytes;
    longer.push_back(0);
    WriteFile(release, longer);
    const RunResult mismatch = RunTool({"list", release});
    EXPECT_EQ(mismatch.code, 1);
    EXPECT_NE(mismatch.out.find("(differs from the file's size, " + std::to_string(longer.size()) + " bytes)"),
              std::string::npos)
        << mismatch.out;
}

TEST_F(ReleaseToolTest, UnpackRefusesAMismatchedTotalUnlessForced) {
    const std::string release = Path("rel"), out = Path("out");
    ASSERT_EQ(RunTool({"pack", SmallImage(), Folder(), release}).code, 0);
    Bytes bytes = ReadFile(release);
    const size_t cut = bytes.size() - 10;  // inside the last entry
    bytes.resize(cut);
    WriteFile(release, bytes);

    const RunResult refused = RunTool({"unpack", release, out});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("\"Release file invalid\""), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(out));

    const RunResult forced = RunTool({"unpack", "--force", release, out});
    ASSERT_EQ(forced.code, 0) << forced.err;
    const Bytes& last = files_[kEntryCount - 1];
    EXPECT_TRUE(ReadFile(out + "/" + EntryNames[kEntryCount - 1]) == Bytes(last.begin(), last.end() - 10));
    EXPECT_NE(forced.out.find("90 bytes (short: the directory gives 100)"), std::string::npos) << forced.out;
    EXPECT_TRUE(ReadFile(out + "/" + EntryNames[0]) == files_[0]);
}

TEST_F(ReleaseToolTest, BadInputIsRefusedWithAClearError) {
    struct Case {
        const char* name;
        std::function<void(ReleaseToolTest&)> setup;
        std::vector<std::string> args;  // "@x" stands for Path("x"), "@" for the entry folder
        int code;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"missing entry file", [](ReleaseToolTest& t) { t.RemoveEntry("WMHELP.IDX"); },
         {"pack", "@small.img", "@", "@rel"}, 2, "no file named WMHELP.IDX (in any case)"},
        {"entry twice by case", [](ReleaseToolTest& t) { WriteFile(t.Folder() + "/WM.EXE", Bytes(3)); },
         {"pack", "@small.img", "@", "@rel"}, 2, "more than one file is named WM.EXE when case is ignored"},
        {"entry is a folder",
         [](ReleaseToolTest& t) {
             t.RemoveEntry("X00.EXE");
             fs::create_directory(t.Folder() + "/X00.EXE");
         },
         {"pack", "@small.img", "@", "@rel"}, 2, "X00.EXE: a folder, not a file"},
        {"no such folder", nullptr, {"pack", "@small.img", "@nowhere", "@rel"}, 2, "cannot read the folder"},
        {"no such image", nullptr, {"pack", "@none.img", "@", "@rel"}, 2, "none.img: no such file"},
        {"image is a folder", nullptr, {"pack", "@", "@", "@rel"}, 2, "files: a folder, not a file"},
        {"image neither ELF nor MZ", [](ReleaseToolTest& t) { WriteFile(t.Path("data.img"), Pattern(30000, 5)); },
         {"pack", "@data.img", "@", "@rel"}, 2, "data.img: not a program image: its header is neither ELF nor MZ"},
        {"unknown image too long", [](ReleaseToolTest& t) { WriteFile(t.Path("long.img"), Pattern(46001, 5)); },
         {"pack", "@long.img", "@", "@rel"}, 2, "long.img: not a program image"},
        {"ELF image with its tables cut off",
         [](ReleaseToolTest& t) { WriteFile(t.Path("cut.img"), MakeElf({.phoff = 64, .segments = {{1, 0, 30000}}, .fileSize = 80})); },
         {"pack", "@cut.img", "@", "@rel"}, 2, "cut.img: not a program image"},
        {"too few arguments", nullptr, {"pack", "@small.img", "@"}, 2, "expected 3 arguments, got 2"},
        {"unknown option", nullptr, {"list", "--all", "@rel"}, 2, "unknown option '--all'"},
        {"list of a short file", [](ReleaseToolTest& t) { WriteFile(t.Path("rel"), Pattern(46381, 1)); },
         {"list", "@rel"}, 2, "ends before its 382-byte directory"},
        {"unpack of a missing file", nullptr, {"unpack", "@rel", "@out"}, 2, "rel: no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();  // a fresh folder for each case
        if (c.setup) c.setup(*this);
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(a == "@" ? Folder() : a[0] == '@' ? Path(a.substr(1)) : a);
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        if (c.args[0] == "pack") {
            EXPECT_FALSE(fs::exists(Path("rel"))) << "no release written";
        }
        if (c.args[0] == "unpack") {
            EXPECT_FALSE(fs::exists(Path("out"))) << "no folder made";
        }
    }
}

// The whole release in one command: the program file is what pack makes,
// the archive holds it (executable) and is stamped, and the installer's test
// passes on it.
TEST_F(ReleaseToolTest, ReleaseMakesTheProgramFileAndTheStampedArchive) {
    const std::string out = Path("out/release");
    const RunResult r = RunTool({"release", InstallerImage(), Folder(), out});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("verdict         PASS\n"), std::string::npos) << r.out;
    ASSERT_EQ(RunTool({"pack", InstallerImage(), Folder(), Path("packed.exe")}).code, 0);
    const Bytes program = ReadFile(out + "/WM3000A3.EXE");
    EXPECT_TRUE(program == ReadFile(Path("packed.exe"))) << "as pack makes it";

    const std::string archive = out + "/WM3000A3.ZIP";
    const RunResult check = RunTool({"check", archive});
    EXPECT_EQ(check.code, 0) << check.out;
    EXPECT_EQ(std::system(("unzip -tq '" + archive + "' >/dev/null").c_str()), 0);
    const std::string unzipped = Path("unzipped");
    ASSERT_EQ(std::system(("unzip -q '" + archive + "' -d '" + unzipped + "'").c_str()), 0);
    EXPECT_TRUE(ReadFile(unzipped + "/WM3000A3.EXE") == program);
    struct stat st = {};
    ASSERT_EQ(stat((unzipped + "/WM3000A3.EXE").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "unzip gives it back executable";
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3) << "nothing else left";

    // A second run replaces both.
    ASSERT_EQ(RunTool({"release", SmallImage(), Folder(), out}).code, 0);
    EXPECT_TRUE(ReadFile(out + "/WM3000A3.EXE") != program);
    EXPECT_EQ(RunTool({"check", archive}).code, 0);
}

TEST_F(ReleaseToolTest, ReleaseOfAnUnusableImageWritesNothing) {
    WriteFile(Path("data.img"), Pattern(30000, 5));
    const RunResult r = RunTool({"release", Path("data.img"), Folder(), Path("out")});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("wmrelease release: " + Path("data.img") + ": not a program image"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(Path("out")));
}

// Every mistake a maintainer makes gets one line saying what the file is
// and what to run, with exit status 2 (1 for a check that fails), and
// nothing of the inputs is changed. "@x" stands for Path("x"), "@" for the
// entry folder.
TEST_F(ReleaseToolTest, MistakesAreToldWhatTheFileIsAndWhatToRun) {
    struct Case {
        const char* name;
        std::function<void(ReleaseToolTest&)> setup;
        std::vector<std::string> args;
        int code;
        std::string says;  // on standard error, or standard output for a check; "@" for Path("")
    };
    const auto made = [](ReleaseToolTest& t) {  // a release in @out
        ASSERT_EQ(RunTool({"release", t.SmallImage(), t.Folder(), t.Path("out")}).code, 0);
    };
    const auto zipped = [](ReleaseToolTest& t) {  // an unstamped archive
        ASSERT_EQ(RunTool({"pack", t.SmallImage(), t.Folder(), t.Path("WM3000A3.EXE")}).code, 0);
        ASSERT_EQ(std::system(("cd '" + t.dir_ + "' && zip -qX un.zip WM3000A3.EXE").c_str()), 0);
    };
    const std::vector<Case> cases = {
        {"the tool itself as the image", nullptr, {"release", ReleaseTool(), "@", "@out"}, 2,
         ReleaseTool() + " is no image of this installer (it lacks the installer's mark; it is some other ELF program)"},
        {"another program as the image", nullptr, {"pack", "/bin/ls", "@", "@rel"}, 2,
         "/bin/ls is no image of this installer"},
        {"check of the program file", made, {"check", "@out/WM3000A3.EXE"}, 2,
         "WM3000A3.EXE is the release program file; check the archive WM3000A3.ZIP that holds it"},
        {"stamp of the program file", made, {"stamp", "@out/WM3000A3.EXE"}, 2,
         "WM3000A3.EXE is the release program file; check the archive WM3000A3.ZIP that holds it"},
        {"check of the bare image", nullptr, {"check", "@small.img"}, 2,
         "small.img is an installer image, not a release archive; make the release with wmrelease release"},
        {"list of the archive", made, {"list", "@out/WM3000A3.ZIP"}, 2,
         "WM3000A3.ZIP is a ZIP archive (the release archive?), not the release file: unzip it and list the "
         "WM3000A3.EXE it holds"},
        {"unpack --force of the archive", made, {"unpack", "--force", "@out/WM3000A3.ZIP", "@unpacked"}, 2,
         "WM3000A3.ZIP is a ZIP archive"},
        {"check of an unstamped archive", zipped, {"check", "@un.zip"}, 1,
         "verdict         FAIL: no check record: stamp it with `wmrelease stamp "},
        {"list of an empty file", [](ReleaseToolTest& t) { WriteFile(t.Path("empty"), {}); }, {"list", "@empty"}, 2,
         "empty is empty: a release file (WM3000A3.EXE) has at least 46382 bytes; make one with wmrelease pack"},
        {"check of an empty file", [](ReleaseToolTest& t) { WriteFile(t.Path("empty"), {}); }, {"check", "@empty"}, 2,
         "empty is empty: no release archive, which ends in a 70-byte check record; make one with wmrelease release"},
        {"pack into a missing folder", nullptr, {"pack", "@small.img", "@", "@nowhere/WM3000A3.EXE"}, 2,
         "the folder @nowhere does not exist: create it first (mkdir -p @nowhere)"},
        {"a near miss", [](ReleaseToolTest& t) {
             t.RemoveEntry("WM-LIC.TXT");
             WriteFile(t.Folder() + "/WM_LIC.TXT", Bytes(5, 'l'));
         }, {"pack", "@small.img", "@", "@rel"}, 2,
         "no file named WM-LIC.TXT (in any case), but WM_LIC.TXT is there: did you mean WM-LIC.TXT?"},
        {"unpack --force of no release", [](ReleaseToolTest& t) { WriteFile(t.Path("data"), Pattern(50000, 3)); },
         {"unpack", "--force", "@data", "@unpacked"}, 2,
         "data is no release file of this installer: it holds no installer image (its mark is missing)"},
        {"pack over an entry file", [](ReleaseToolTest& t) {
             t.RemoveEntry("WM.EXE");
             WriteFile(t.Folder() + "/WM.EXE", t.files_[0]);
         }, {"pack", "@small.img", "@", "@files/WM.EXE"}, 2,
         "files/WM.EXE is an input: writing it would destroy it; name another output"},
        {"pack over the image", nullptr, {"pack", "@small.img", "@", "@small.img"}, 2,
         "small.img is an input: writing it would destroy it"},
        {"pack over the image through a link", [](ReleaseToolTest& t) {
             fs::create_symlink(t.SmallImage(), t.Path("link.exe"));
         }, {"pack", "@small.img", "@", "@link.exe"}, 2, "link.exe is the input @small.img: writing it"},
        {"unpack over the release", [](ReleaseToolTest& t) {
             ASSERT_EQ(RunTool({"pack", t.SmallImage(), t.Folder(), t.Path("f/WM.EXE")}).code, 2);
             fs::create_directory(t.Path("f"));
             ASSERT_EQ(RunTool({"pack", t.SmallImage(), t.Folder(), t.Path("f/WM.EXE")}).code, 0);
         }, {"unpack", "@f/WM.EXE", "@f"}, 2, "f/WM.EXE is an input: writing it would destroy it"},
        {"release over an input", [](ReleaseToolTest& t) {
             fs::create_directory(t.Path("o"));
             fs::create_symlink(t.SmallImage(), t.Path("o/SHA256SUMS"));
         }, {"release", "@small.img", "@", "@o"}, 2, "o/SHA256SUMS is the input @small.img"},
        {"stamp of an empty ZIP", [](ReleaseToolTest& t) {
             Bytes empty(22 + 60, 0);  // an end record, and a comment to pass the record's size
             const uint8_t signature[] = {'P', 'K', 5, 6};
             std::copy(std::begin(signature), std::end(signature), empty.begin());
             empty[20] = 60;
             WriteFile(t.Path("empty.zip"), empty);
         }, {"stamp", "@empty.zip"}, 2, "empty.zip is an empty ZIP archive: it holds no WM3000A3.EXE"},
        {"list of a FIFO", [](ReleaseToolTest& t) { mkfifo(t.Path("fifo").c_str(), 0600); }, {"list", "@fifo"}, 2,
         "fifo: a FIFO (named pipe), not a file"},
        {"unpack of a FIFO", [](ReleaseToolTest& t) { mkfifo(t.Path("fifo").c_str(), 0600); },
         {"unpack", "@fifo", "@unpacked"}, 2, "fifo: a FIFO (named pipe), not a file"},
        {"stamp of a FIFO", [](ReleaseToolTest& t) { mkfifo(t.Path("fifo").c_str(), 0600); }, {"stamp", "@fifo"}, 2,
         "fifo: a FIFO (named pipe), not a file"},
        {"check of a device", nullptr, {"check", "/dev/null"}, 2, "/dev/null: a character device, not a file"},
        {"pack of a device as the image", nullptr, {"pack", "/dev/zero", "@", "@rel"}, 2,
         "/dev/zero: a character device, not a file"},
        {"an entry too big", [](ReleaseToolTest& t) {
             t.RemoveEntry("WM01.160");
             WriteFile(t.Folder() + "/WM01.160", {});
             fs::resize_file(t.Folder() + "/WM01.160", uint64_t(5) << 30);  // sparse: nothing is written
         }, {"pack", "@small.img", "@", "@rel"}, 2, "has 5368709120 bytes: too big, a release holds at most 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.setup) c.setup(*this);
        if (HasFatalFailure()) return;
        std::vector<std::string> args;
        std::map<std::string, Bytes> before;  // every file but the big one, to see it unchanged
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            if (e.is_regular_file() && e.file_size() < (1 << 20)) before[e.path().string()] = ReadFile(e.path().string());
        for (const std::string& a : c.args) args.push_back(a == "@" ? Folder() : a[0] == '@' ? Path(a.substr(1)) : a);
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.code, c.code) << r.err << r.out;
        const std::string& said = c.code == 1 ? r.out : r.err;
        std::string says;
        for (char ch : c.says) says += ch == '@' ? Path("") : std::string(1, ch);
        EXPECT_NE(said.find(says), std::string::npos) << said;
        for (const auto& [path, bytes] : before) EXPECT_TRUE(ReadFile(path) == bytes) << path << " unchanged";
        EXPECT_FALSE(fs::exists(Path("rel")) || fs::exists(Path("unpacked"))) << "nothing written";
    }
}

TEST_F(ReleaseToolTest, AFileThatIsNoneOfTheEighteenIsNamedInAWarning) {
    WriteFile(Folder() + "/README.TXT", Bytes(4, 'r'));
    const RunResult r = RunTool({"pack", SmallImage(), Folder(), Path("rel")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "wmrelease pack: warning: " + Folder() + "/README.TXT is none of the eighteen release files and "
                     "is left out\n");
}

// A link is stamped where it points: the link stays, its archive is stamped.
TEST_F(ReleaseToolTest, StampOfALinkStampsTheArchiveItNames) {
    ASSERT_EQ(RunTool({"pack", SmallImage(), Folder(), Path("WM3000A3.EXE")}).code, 0);
    ASSERT_EQ(std::system(("cd '" + dir_ + "' && zip -qX WM3000A3.ZIP WM3000A3.EXE").c_str()), 0);
    fs::create_symlink(Path("WM3000A3.ZIP"), Path("link.zip"));
    const RunResult r = RunTool({"stamp", Path("link.zip")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(Path("link.zip") + " is a link: stamping " + Path("WM3000A3.ZIP")), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_symlink(Path("link.zip")));
    EXPECT_EQ(RunTool({"check", Path("WM3000A3.ZIP")}).code, 0);
}

// The same image and files give the same bytes whatever the folder, the
// files' dates and the time of the run; SOURCE_DATE_EPOCH dates the entry.
TEST_F(ReleaseToolTest, ReleasesAreReproducible) {
    const std::string second = Path("second");
    fs::copy(Folder(), second);
    for (const auto& e : fs::directory_iterator(second))
        fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(1000));
    ASSERT_EQ(RunTool({"release", InstallerImage(), Folder(), Path("a")}).code, 0);
    ASSERT_EQ(RunTool({"release", InstallerImage(), second, Path("b/c")}).code, 0);
    for (const char* name : {"WM3000A3.EXE", "WM3000A3.ZIP", "SHA256SUMS"})
        EXPECT_TRUE(ReadFile(Path("a/") + name) == ReadFile(Path("b/c/") + name)) << name;
    EXPECT_EQ(std::system(("cd '" + Path("b/c") + "' && sha256sum --quiet -c SHA256SUMS").c_str()), 0);
    const auto entryDate = [&](const std::string& archive) {
        const std::string listing = Path("listing");
        std::system(("unzip -Z -T '" + archive + "' > '" + listing + "'").c_str());
        const Bytes text = ReadFile(listing);
        return std::string(text.begin(), text.end());
    };
    EXPECT_NE(entryDate(Path("a/WM3000A3.ZIP")).find(" 19960218.083000 WM3000A3.EXE"), std::string::npos)
        << entryDate(Path("a/WM3000A3.ZIP"));

    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 2023-11-14 22:13:20 UTC
    const RunResult dated = RunTool({"release", InstallerImage(), Folder(), Path("d")});
    unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_EQ(dated.code, 0) << dated.err;
    EXPECT_NE(entryDate(Path("d/WM3000A3.ZIP")).find(" 20231114.221320 WM3000A3.EXE"), std::string::npos)
        << entryDate(Path("d/WM3000A3.ZIP"));
    EXPECT_TRUE(ReadFile(Path("d/WM3000A3.EXE")) == ReadFile(Path("a/WM3000A3.EXE")));
}

// --host and --dos take the image that stands beside the tool; --dry-run
// writes nothing; --quiet prints only errors.
TEST_F(ReleaseToolTest, ReleaseFindsTheImageOfAKindAndCanOnlySayWhatItWouldDo) {
    const RunResult dry = RunTool({"release", "--dos", "--dry-run", Folder(), Path("out")});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_NE(dry.out.find("wminstall-dos.exe: the DOS image of this installer"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("would write " + Path("out") + "/WM3000A3.EXE: "), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("would write " + Path("out") + "/SHA256SUMS"), std::string::npos) << dry.out;
    EXPECT_FALSE(fs::exists(Path("out")));

    const RunResult quiet = RunTool({"release", "--host", "--quiet", Folder(), Path("out")});
    EXPECT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    ASSERT_EQ(RunTool({"pack", InstallerImage(), Folder(), Path("host.exe")}).code, 0);
    EXPECT_TRUE(ReadFile(Path("out/WM3000A3.EXE")) == ReadFile(Path("host.exe"))) << "the host image";

    const RunResult both = RunTool({"release", "--host", "--dos", Folder(), Path("x")});
    EXPECT_EQ(both.code, 2);
    EXPECT_NE(both.err.find("--dos and --host exclude each other"), std::string::npos) << both.err;
}

TEST_F(ReleaseToolTest, HelpListsTheEighteenNames) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"pack", "--help"}}) {
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.code, 0);
        for (int k = 0; k < kEntryCount; ++k)
            EXPECT_NE(r.out.find(std::string(" ") + EntryNames[k]), std::string::npos) << EntryNames[k] << r.out;
    }
}

TEST_F(ReleaseToolTest, EveryCommandHasHelp) {
    for (const char* command : kCommands) {
        const RunResult r = RunTool({command, "--help"});
        EXPECT_EQ(r.code, 0) << command;
        EXPECT_EQ(r.out.rfind(std::string("usage: wmrelease ") + command + " ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("Exit status:"), std::string::npos) << r.out;
    }
}

TEST_F(ReleaseToolTest, EveryCommandAndTheToolTellTheVersionInOneLine) {
    const RunResult tool = RunTool({"--version"});
    EXPECT_EQ(tool.code, 0);
    EXPECT_EQ(tool.out, std::string(wmrelease::kVersionLine) + "\n");
    EXPECT_EQ(tool.out.find('\n'), tool.out.size() - 1) << "one line";
    EXPECT_EQ(tool.err, "");
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        const RunResult r = RunTool({command, "--version"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, tool.out);
    }
}

// Whatever the command, a usage error says what is wrong, then the usage
// line, on standard error, with exit status 2 and nothing on standard output.
TEST_F(ReleaseToolTest, UsageErrorsReadAlikeForEveryCommand) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const auto usage = [](const std::string& command, const std::string& arguments) {
        return "usage: wmrelease " + command + " " + arguments + "   (wmrelease " + command + " --help for more)\n";
    };
    const std::string toolUsage = "usage: wmrelease COMMAND [ARGS]   (wmrelease --help for more)\n";
    const std::vector<Case> cases = {
        {{"pack", "a", "b"}, "wmrelease pack: expected 3 arguments, got 2\n" + usage("pack", "[--dos | --host] [--dry-run] [--quiet] IMAGE FOLDER RELEASE")},
        {{"list"}, "wmrelease list: expected 1 argument, got 0\n" + usage("list", "RELEASE")},
        {{"unpack", "-x", "a", "b"}, "wmrelease unpack: unknown option '-x'\n" + usage("unpack", "[--force] RELEASE FOLDER")},
        {{"stamp", "a", "b"}, "wmrelease stamp: expected 1 argument, got 2\n" + usage("stamp", "ARCHIVE")},
        {{"check", "--force", "a"}, "wmrelease check: unknown option '--force'\n" + usage("check", "ARCHIVE")},
        {{"release", "a"}, "wmrelease release: expected 3 arguments, got 1\n" + usage("release", "[--dos | --host] [--dry-run] [--quiet] IMAGE FOLDER OUTDIR")},
        {{}, "wmrelease: no command given\n" + toolUsage},
        {{"stmap", "a"}, "wmrelease: unknown command 'stmap'\n" + toolUsage},
        {{"--verbose"}, "wmrelease: unknown option '--verbose'\n" + toolUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const RunResult r = RunTool(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace wm::test::tool
