#include "fixture_inputs.h"

#include <cstring>

namespace wm::test::known {

const std::array<const char*, 18> kEntryNames = {
    "WM.EXE",      "WMUTIL.EXE",  "WM01.160",     "WM02.160",   "WM03.160",   "WM04.160",
    "WM05.160",    "X00.EXE",     "MCFILES.ZIP",  "MCFILES.LST", "PCFILES.ZIP", "PCFILES.LST",
    "USA-EAST.COS", "WM-USA.TXT", "WM-LIC.TXT",   "WMNET.047",  "WMHELP.TXT", "WMHELP.IDX",
};

Bytes Image() {
    Bytes image(kImageSize);
    uint32_t state = 0x19960218u;  // xorshift32: the same bytes on every machine
    for (uint8_t& b : image) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = uint8_t(state >> 24);
    }
    // A 32-byte MZ header without relocations: 48 pages, the last holding
    // 318 bytes, so the image ends at 47 * 512 + 318 = 24,382.
    const uint8_t header[32] = {'M', 'Z', 0x3E, 0x01, 0x30, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
                                0x10, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x1C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::memcpy(image.data(), header, sizeof header);
    return image;
}

std::array<Bytes, 18> Entries() {
    std::array<Bytes, 18> entries;
    for (size_t k = 0; k < 18; ++k) {
        const std::string text = std::string(kEntryNames[k]) + "\r\n";
        entries[k] = Bytes(text.begin(), text.end());
    }
    return entries;
}

std::string DataFile(const std::string& name) { return std::string(WM_SOURCE_DIR) + "/tests/release_format/data/" + name; }

}  // namespace wm::test::known
