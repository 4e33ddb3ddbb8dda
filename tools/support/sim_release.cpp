#include "support/sim_release.h"

#include <cstdint>
#include <stdexcept>

#include "driver/driver.h"
#include "payload/format.h"
#include "screen/console.h"
#include "wmrelease/image_mark.h"

namespace wm::test {

namespace {

// A small deterministic generator (xorshift32), so every run packs the same bytes.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    uint8_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return uint8_t(state_ >> 24);
    }

private:
    uint32_t state_;
};

Bytes NoiseBytes(size_t size, uint32_t seed) {
    Noise noise(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = noise.Next();
    return bytes;
}

}  // namespace

Bytes SimImage(size_t size) {
    if (size < size_t(wm::KeyPosition(wm::kEntryCount)))
        throw std::invalid_argument("SimImage: the keys must lie inside the image");
    Bytes image = NoiseBytes(size, 0x5EED1996u);
    image[0] = 'W';  // neither "MZ" nor "\x7FELF"
    for (int k = 1; k <= wm::kEntryCount; ++k) image[wm::KeyPosition(k) - 1] = uint8_t(0x11 * k);
    // The installer's mark, where no key lies, so that the tool takes it for an image.
    const std::string mark = wmrelease::InstallerImageMark();
    if (size >= 64 + mark.size()) std::copy(mark.begin(), mark.end(), image.begin() + 64);
    return image;
}

EntryFiles SampleEntries() {
    // Made once: the fault sweep asks for them at each of its thousands of runs.
    static const EntryFiles files = [] {
        EntryFiles made;
        for (int k = 1; k <= wm::kEntryCount; ++k) made[k - 1] = NoiseBytes(100 + 37 * k, 1000u + k);
        return made;
    }();
    return files;
}

Bytes BuildSimRelease(const EntryFiles& entries, const Bytes& image) {
    std::string error;
    auto release = wmrelease::BuildRelease(image, entries, &error);
    if (!release) throw std::runtime_error("BuildRelease refused: " + error);
    return *release;
}

void PlaceRelease(sim::SimPc& sim, const Bytes& release, const std::string& dosPath, uint8_t attr) {
    const auto slash = dosPath.find_last_of('\\');
    if (slash != std::string::npos && slash > 2) sim.MakeDirs(dosPath.substr(0, slash));
    sim.PutFile(dosPath, AsString(release), attr);
    sim.SetProgramPath(dosPath);
}

sim::SimPc::RunResult RunInstallerOn(sim::SimPc& sim) {
    wm::ResetInstallerState();
    return sim.Run([] { wm::RunInstaller(); });
}

sim::SimPc::RunResult RunStartupOn(sim::SimPc& sim) {
    wm::ResetInstallerState();
    return sim.Run([] {
        wm::ConsoleStartup();
        wm::RunStartupChecks();
    });
}

void TypeF10(sim::SimPc& sim) { sim.TypeExtended(68); }
void TypeEsc(sim::SimPc& sim) { sim.TypeText("\x1b"); }

void TypeUpToInstallDir(sim::SimPc& sim) {
    sim.TypeText(" ");
    sim.TypeText("agree\r");
    TypeEsc(sim);
}

void TypeNewInstall(sim::SimPc& sim, const std::string& dir) {
    TypeUpToInstallDir(sim);
    sim.TypeText(dir);
    TypeF10(sim);
}

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace wm::test
