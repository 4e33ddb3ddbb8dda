// Release files for the simulated PC, and running the installer on it.
//
// A test builds a release from an image that fits before 46,000 (so the
// directory stands at 46,000 and the documented boundaries hold exactly) and
// eighteen entry contents, puts it on a SimPc as the program's own file, and
// runs the installer, or only its start-up phase, there:
//
//     wm::sim::SimPc sim;
//     wm::test::PlaceRelease(sim, wm::test::BuildSimRelease());
//     auto result = wm::test::RunInstallerOn(sim);
//
// The release is packed by wmrelease::BuildRelease, the maintainer tool's own
// packer, so the installer is always tested against what the tool produces.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "simpc/sim_pc.h"
#include "wmrelease/release_file.h"

namespace wm::test {

using Bytes = wmrelease::Bytes;
using EntryFiles = std::array<Bytes, wm::kEntryCount>;

// An installer image of `size` deterministic pseudo-random bytes whose header
// is neither ELF nor MZ, so its end is unknown and the directory stands at
// 46,000 (the packer refuses such an image above 46,000 bytes). The eighteen
// key positions hold eighteen different non-zero keys; from offset 64 it
// carries the installer's image mark.
Bytes SimImage(size_t size = 30000);

// Eighteen small contents, different for each entry: entry k (from 1) is
// 100 + 37 * k pseudo-random bytes.
EntryFiles SampleEntries();

// Packs a release; a refusal throws std::runtime_error with the packer's reason.
Bytes BuildSimRelease(const EntryFiles& entries = SampleEntries(),
                      const Bytes& image = SimImage());

// Where PlaceRelease puts the program file unless told otherwise.
inline const std::string kReleasePath = "C:\\DISK\\WM3000A3.EXE";

// Puts the release on the simulated PC at dosPath (making its directory)
// with the given attributes, and makes it the program's own path. The
// current directory is left as it is.
void PlaceRelease(sim::SimPc& sim, const Bytes& release, const std::string& dosPath = kReleasePath,
                  uint8_t attr = wm::kAttrArchive);

// ResetInstallerState, then the whole installer inside sim.Run.
sim::SimPc::RunResult RunInstallerOn(sim::SimPc& sim);
// ResetInstallerState, then only the start-up phase (the kit's start-up and
// the start-up checks) inside sim.Run: when it passes, the run returns
// without an exit and the driver's state is ready for the screens and the
// extraction.
sim::SimPc::RunResult RunStartupOn(sim::SimPc& sim);

// Keys of a run: F10 and Esc; the title key, "agree" and Enter, Esc on the
// release archive's screen (no integrity test); then the directory typed
// into the empty field and F10: a whole new installation.
void TypeF10(sim::SimPc& sim);
void TypeEsc(sim::SimPc& sim);
void TypeUpToInstallDir(sim::SimPc& sim);
void TypeNewInstall(sim::SimPc& sim, const std::string& dir);

// Bytes as the simulated PC's files hold them, and back.
std::string AsString(const Bytes& bytes);
Bytes AsBytes(const std::string& text);

}  // namespace wm::test
