#include "screenshots/capture.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "driver/driver.h"
#include "payload/format.h"
#include "screen/keys.h"
#include "screen/progress_bar.h"
#include "screen/writer.h"
#include "support/sim_release.h"
#include "wmrelease/stamp.h"

namespace wm::screenshots {

namespace {

namespace fs = std::filesystem;
using sim::SimPc;
using test::Bytes;

const std::string kStartDir = "C:\\DISK";
const std::string kArchivePath = kStartDir + "\\WM3000A3.ZIP";
const std::string kInstallDir = "C:\\WENDMOOR";

// ---- The release archive ----------------------------------------------------------

// A temporary folder on the host, removed with everything in it.
class HostTempDir {
public:
    HostTempDir() {
        std::string pattern = (fs::temp_directory_path() / "wmscreens.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~HostTempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    HostTempDir(const HostTempDir&) = delete;
    HostTempDir& operator=(const HostTempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// WM3000A3.ZIP as the release maintainer makes it: a ZIP archive holding the
// release file, stamped with its check record by the maintainer tool.
Bytes StampedArchive(const Bytes& release) {
    HostTempDir dir;
    const std::string path = (dir.path() / "WM3000A3.ZIP").string();
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (zip == nullptr) throw std::runtime_error("cannot create " + path);
    zip_source_t* source = zip_source_buffer(zip, release.data(), release.size(), 0);
    // Stored: as large as the release file, as a real archive nearly is
    // (the entries are scrambled), so the test's bar moves in many steps.
    const zip_int64_t index = source == nullptr ? -1 : zip_file_add(zip, "WM3000A3.EXE", source, ZIP_FL_OVERWRITE);
    if (index < 0 || zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0) {
        if (source != nullptr && index < 0) zip_source_free(source);
        zip_discard(zip);
        throw std::runtime_error("cannot add the release file to " + path);
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        throw std::runtime_error("cannot write " + path);
    }
    std::string error;
    if (!wmrelease::StampArchive(path, &error)) throw std::runtime_error("stamp: " + error);
    auto bytes = wmrelease::ReadWholeFile(path, &error);
    if (!bytes) throw std::runtime_error(error);
    return *bytes;
}

// The same archive with one digit of its first check field changed, so the
// test fails on it.
Bytes BrokenArchive(const Bytes& stamped) {
    Bytes broken = stamped;
    uint8_t& digit = broken[broken.size() - wm::kRecordBack + wm::kRecordCheckField[0] - 1];
    digit = digit == '0' ? '1' : '0';
    return broken;
}

// ---- Moments and the camera that takes them -----------------------------------------

enum class When {
    KeyWait,    // the program waits for a key
    Operation,  // the program starts a DOS operation (work under way)
    End,        // the program has ended
};

struct Moment {
    const char* file;
    const char* description;
    When when;
    std::function<bool(const SimPc&)> shows;  // the screen is the one wanted
};

ScreenImage Snapshot(const SimPc& sim, bool mono) {
    ScreenImage image;
    for (int r = 0; r < wm::kScreenRows; ++r)
        for (int c = 0; c < wm::kScreenCols; ++c) image.Put(r, c, sim.CharAt(r, c), sim.AttrAt(r, c));
    image.mono = mono;
    image.cursorRow = sim.CursorRow();
    image.cursorCol = sim.CursorCol();
    image.cursorShape = sim.CursorShape();
    return image;
}

// Takes the moments of one run in their order: each when its event comes
// and its screen shows. It runs inside the simulated PC's callbacks, where
// nothing may throw (the core between has no unwind tables), so what is
// missing is only told after the run.
class Camera {
public:
    Camera(SimPc& sim, bool mono, const std::vector<Moment>& moments, std::vector<Picture>& out)
        : sim_(sim), mono_(mono), moments_(moments), out_(out) {
        sim_.onKeyWait = [this](SimPc&, int) { Look(When::KeyWait); };
        sim_.onOp = [this](SimPc&, sim::Op) { Look(When::Operation); };
    }
    ~Camera() {
        sim_.onKeyWait = nullptr;
        sim_.onOp = nullptr;
    }
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    void Look(When event) {
        if (next_ == moments_.size()) return;
        const Moment& m = moments_[next_];
        if (m.when != event || !m.shows(sim_)) return;
        out_.push_back({m.file, m.description, Snapshot(sim_, mono_)});
        ++next_;
    }
    void AfterRun() {
        Look(When::End);
        if (next_ < moments_.size())
            throw std::runtime_error(std::string("the moment of ") + moments_[next_].file + " never came");
    }

private:
    SimPc& sim_;
    bool mono_;
    const std::vector<Moment>& moments_;
    std::vector<Picture>& out_;
    size_t next_ = 0;
};

// ---- What the screens show -------------------------------------------------------------

bool RowHas(const SimPc& sim, int row, const std::string& text) {
    return sim.RowText(row).find(text) != std::string::npos;
}

bool TextAt(const SimPc& sim, int row, int col, const std::string& text) {
    return sim.RowText(row).compare(size_t(col), text.size(), text) == 0;
}

bool Always(const SimPc&) { return true; }

// The progress bar of the box titled so, painted up to cell `cells` (1-57).
std::function<bool(const SimPc&)> BarReached(const std::string& boxTitle, int cells) {
    return [boxTitle, cells](const SimPc& sim) {
        return TextAt(sim, 12, 11, boxTitle) &&
               sim.AttrAt(wm::kBarRow, wm::kBarCol + cells - 1) == wm::MapAttr(wm::kAttrField);
    };
}

std::function<bool(const SimPc&)> Shows(int row, const std::string& text) {
    return [row, text](const SimPc& sim) { return RowHas(sim, row, text); };
}

// ---- The runs -------------------------------------------------------------------------------

void TypeF10(SimPc& sim) { sim.TypeExtended(uint8_t(wm::kKeyF10 - 128)); }
void TypeEsc(SimPc& sim) { sim.TypeKey({wm::kKeyEsc, 1}); }

struct Scenario {
    bool mono = false;
    std::function<void(SimPc&)> prepare;  // files and keys
    std::vector<Moment> moments;
};

void RunScenario(const Scenario& scenario, const Bytes& release, std::vector<Picture>& out) {
    SimPc sim;
    test::PlaceRelease(sim, release, kStartDir + "\\WM3000A3.EXE");
    sim.SetCurrentDir(kStartDir);
    sim.SetEnv("COMSPEC", "C:\\COMMAND.COM");
    sim.SetMonochrome(scenario.mono);
    scenario.prepare(sim);
    Camera camera(sim, scenario.mono, scenario.moments, out);
    const auto result = test::RunInstallerOn(sim);
    if (!result.exited || result.code != wm::kExitDone)
        throw std::runtime_error(std::string("the run of ") + scenario.moments.front().file +
                                 (result.outOfKeys ? " ran out of keys" : " did not end with exit code 0"));
    camera.AfterRun();
}

std::vector<Scenario> Scenarios(const Bytes& archive) {
    const std::string bar = "INSTALLATION PROGRESS";
    const int half = (wm::kBarCells + 1) / 2;

    Scenario fresh;  // a new installation, the archive tested and passed
    fresh.prepare = [archive](SimPc& sim) {
        sim.PutFile(kArchivePath, test::AsString(archive));
        sim.TypeText(" ");
        sim.TypeText("AGREE");  // each batch its own wait, so the screen is seen with it typed
        sim.TypeText("\r");
        TypeF10(sim);
        sim.TypeText(kInstallDir);
        TypeF10(sim);
    };
    fresh.moments = {
        {"01-title.svg", "Title screen: the fill, the panel with logo and version, the prompt bar",
         When::KeyWait, Shows(24, "Press any key")},
        {"02-terms.svg", "Terms of use, waiting for the word AGREE", When::KeyWait,
         Shows(2, "SOFTWARE LICENSE AGREEMENT")},
        {"03-terms-agree.svg", "Terms of use with AGREE typed", When::KeyWait,
         [](const SimPc& sim) { return TextAt(sim, 21, 62, "AGREE"); }},
        {"04-release-archive.svg", "Release archive: the directory of WM3000A3.ZIP for the integrity test",
         When::KeyWait, Shows(15, "DIRECTORY CONTAINING RELEASE")},
        {"05-integrity-test.svg", "Integrity test of the release archive under way", When::Operation,
         BarReached("INTEGRITY TEST", half)},
        {"07-install-dir.svg", "Installation directory with a directory typed", When::KeyWait,
         [](const SimPc& sim) { return RowHas(sim, 15, "DIRECTORY TO INSTALL") && RowHas(sim, 17, kInstallDir); }},
        {"09-progress.svg", "Installation progress: the files being written", When::Operation,
         BarReached(bar, half)},
        {"10-progress-full.svg", "Installation progress: every file written", When::Operation,
         BarReached(bar, wm::kBarCells)},
        {"11-finish-new.svg", "End of a new installation: the start command WM is queued", When::End, Always},
    };

    Scenario failed;  // the archive's record is broken; then a directory that cannot be made
    failed.prepare = [archive](SimPc& sim) {
        sim.PutFile(kArchivePath, test::AsString(BrokenArchive(archive)));
        sim.TypeText(" ");
        sim.TypeText("AGREE\r");
        TypeF10(sim);
        TypeF10(sim);  // install anyway
        sim.TypeText("D:\\WENDMOOR");
        TypeF10(sim);
        TypeEsc(sim);
    };
    failed.moments = {
        {"06-integrity-warning.svg", "Integrity warning: the archive failed the test", When::KeyWait,
         Shows(5, "WARNING!")},
        {"08-install-dir-error.svg", "Installation directory that cannot be created: the error line",
         When::KeyWait, Shows(21, "ERROR:")},
    };

    Scenario upgrade;  // an earlier installation named by the settings file
    upgrade.prepare = [](SimPc& sim) {
        sim.PutFile(kStartDir + "\\WENDMOR.INS", kStartDir + "\r\n" + kInstallDir + "\r\n");
        sim.PutFile(kInstallDir + "\\WM.EXE", "an earlier release");
        // The product exports and the archiver makes its backup, as on an
        // upgrade where nothing fails.
        sim.onExec = [](SimPc& s, const sim::ExecCall& call) -> int16_t {
            if (call.tail.find("WM EXPORT") != std::string::npos) s.PutFile(kInstallDir + "\\WENDMOR.AUT", "exported");
            if (call.tail.find("PKZIP") != std::string::npos) s.PutFile(kInstallDir + "\\OLD-CFG.ZIP", "backup");
            return 0;
        };
        sim.TypeText(" ");
        sim.TypeText("AGREE\r");
        TypeEsc(sim);  // no test
        TypeF10(sim);
    };
    upgrade.moments = {
        {"12-finish-upgrade.svg", "End of an upgrade: the command to type", When::End, Always},
    };

    Scenario mono;
    mono.mono = true;
    mono.prepare = [](SimPc& sim) {
        sim.TypeText(" ");
        TypeEsc(sim);
    };
    mono.moments = {
        {"13-title-mono.svg", "Title screen on a monochrome display", When::KeyWait, Shows(24, "Press any key")},
    };

    return {fresh, failed, upgrade, mono};
}

// A release of about a megabyte, like a real one: the program's own part
// is then a small share of the progress bar, which grows in many steps.
Bytes PictureRelease() {
    test::EntryFiles entries;
    for (int k = 1; k <= wm::kEntryCount; ++k) entries[size_t(k - 1)] = Bytes(size_t(40000 + 1000 * k), uint8_t(k));
    return test::BuildSimRelease(entries);
}

}  // namespace

std::vector<Picture> CapturePictures() {
    const Bytes release = PictureRelease();
    const Bytes archive = StampedArchive(release);
    std::vector<Picture> pictures;
    for (const Scenario& scenario : Scenarios(archive)) RunScenario(scenario, release, pictures);
    std::sort(pictures.begin(), pictures.end(),
              [](const Picture& a, const Picture& b) { return a.file < b.file; });
    return pictures;
}

std::string PictureSvg(const Picture& picture) {
    return RenderSvg(picture.screen, "Wendmoor 3000 installer: " + picture.description);
}

}  // namespace wm::screenshots
