#include "fuzz/fuzz_support.h"

#include <filesystem>
#include <vector>

#include "payload/format.h"

namespace wm::fuzz {

namespace {

const test::Bytes& Image() {
    static const test::Bytes image = test::SimImage();
    return image;
}

// Directory byte i is masked with the head byte kMaskDistance before it.
void Mask(test::Bytes& file) {
    for (int i = 0; i < kDirectorySize; ++i) {
        const size_t at = size_t(kDosDirectoryOffset + i);
        file[at] ^= file[at - kMaskDistance];
    }
}

}  // namespace

test::Bytes ProgramFileFromInput(const uint8_t* data, size_t size) {
    test::Bytes file = Image();
    file.resize(size_t(kDosDirectoryOffset), 0);
    file.insert(file.end(), data, data + size);
    if (file.size() < size_t(kProgramHeadSize)) file.resize(size_t(kProgramHeadSize), 0);
    Mask(file);
    return file;
}

test::Bytes InputFromProgramFile(const test::Bytes& release) {
    test::Bytes file = release;
    Mask(file);  // masking twice gives the plain bytes back
    return test::Bytes(file.begin() + kDosDirectoryOffset, file.end());
}

void EmptyFolder(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow,
                                     ec);
        std::filesystem::remove_all(entry.path(), ec);
    }
}

}  // namespace wm::fuzz
