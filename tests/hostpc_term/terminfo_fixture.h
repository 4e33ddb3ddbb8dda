// Compiled terminfo entries made by hand, as small as the format allows:
// the names, one boolean, two numbers and the string capabilities' offsets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace wm::test {

inline constexpr int kTermInfoLegacy = 0432;  // 16-bit numbers
inline constexpr int kTermInfoWide = 01036;   // 32-bit numbers

// `strings` are the offsets into the string table (-1 absent, -2
// cancelled); every present one points at "\x1b[H".
inline std::string TermInfoEntry(int magic, const std::vector<int>& strings, const std::string& names = "test|a test") {
    std::string e;
    auto le16 = [&](int v) {
        e += char(v & 0xFF);
        e += char((v >> 8) & 0xFF);
    };
    const std::string table = std::string("\x1b[H") + '\0';
    for (int v : {magic, int(names.size() + 1), 1, 2, int(strings.size()), int(table.size())}) le16(v);
    e += names + '\0';
    e += '\1';  // one boolean
    if (e.size() % 2 != 0) e += '\0';
    for (int i = 0; i < 2; ++i) {
        le16(80);
        if (magic == kTermInfoWide) le16(0);
    }
    for (int v : strings) le16(v);
    return e + table;
}

// The offsets of an entry whose cursor addressing (string 10) is `cup`.
inline std::vector<int> TermInfoStrings(int cup) {
    std::vector<int> s(12, -1);
    s[10] = cup;
    return s;
}

// Writes the entry as DIR/x/NAME (hex: DIR/78/NAME, as macOS keeps them).
inline void WriteTermInfo(const std::string& dir, const std::string& name, const std::string& entry, bool hex = false) {
    char sub[8];
    std::snprintf(sub, sizeof sub, hex ? "%02x" : "%c", hex ? unsigned(uint8_t(name[0])) : unsigned(name[0]));
    const std::filesystem::path folder = std::filesystem::path(dir) / sub;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << entry;
}

}  // namespace wm::test
