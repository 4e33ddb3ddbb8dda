// What the committed known-answer release (data/WM3000A3.EXE) was packed
// from: a small DOS program image and eighteen short entries, made by fixed
// rules so the tests can make them again. The rules use literal numbers only,
// never the format constants the installer and the tool share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace wm::test::known {

using Bytes = std::vector<uint8_t>;

// The eighteen entry names in entry order, as the release documents them.
extern const std::array<const char*, 18> kEntryNames;

// The smallest image that carries a release faithfully: its end, 24,382,
// covers the last directory mask byte (46,382 - 22,000), and the entry keys
// (16,385 to 23,134) lie before it. An MZ header of 48 pages, 318 bytes in
// the last, then pseudo-random bytes standing for code and data.
constexpr size_t kImageSize = 24382;
Bytes Image();

// Entry k (from 1) is its name and CR LF: 8 to 14 bytes each.
std::array<Bytes, 18> Entries();

// Where the committed files are: SOURCE/tests/release_format/data.
std::string DataFile(const std::string& name);

}  // namespace wm::test::known
