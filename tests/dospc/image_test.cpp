// The DOS program file as DOS loads it: an MZ header without relocations
// whose image ends before 46,000, a data segment within 64 KB, exactly the
// memory it needs asked for; and the DOS release with its directory at
// 46,000.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/bytes.h"
#include "wmrelease/release_file.h"

namespace {

std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

uint16_t Field(const std::string& image, int at) {
    return wm::GetLe16(reinterpret_cast<const uint8_t*>(image.data() + at));
}

TEST(DosImage, HeaderDescribesAFlatImageBefore46000) {
    const std::string image = ReadAll(WM_DOS_IMAGE);
    ASSERT_GE(image.size(), 32u);
    EXPECT_EQ(image.substr(0, 2), "MZ");
    const uint32_t pages = Field(image, 4), lastPage = Field(image, 2);
    const uint32_t loaded = pages * 512 - (lastPage != 0 ? 512 - lastPage : 0);
    EXPECT_EQ(loaded, image.size()) << "the header's length is the file's";
    EXPECT_LT(image.size(), 46000u);
    EXPECT_EQ(Field(image, 6), 0) << "relocations";
    EXPECT_EQ(Field(image, 8), 2) << "header paragraphs";
    // Exactly what .bss and the stack need, so DOS keeps the rest for the
    // far block and the child programs.
    EXPECT_EQ(Field(image, 10), Field(image, 12)) << "minimum and maximum memory";
    // SS:SP: the data segment follows the code, the stack at its top, all
    // of data, .bss and stack within 64 KB.
    const uint32_t codeParagraphs = Field(image, 14), stackTop = Field(image, 16);
    ASSERT_LE(codeParagraphs * 16 + 32, image.size());
    EXPECT_LE(stackTop, 0xFFF0u);
    EXPECT_EQ(stackTop % 2, 0u);
    const uint32_t dataInImage = uint32_t(image.size()) - 32 - codeParagraphs * 16;
    EXPECT_EQ((stackTop - dataInImage + 15) / 16, Field(image, 10)) << "memory behind the image";
    EXPECT_EQ(Field(image, 20), 0) << "IP";
    EXPECT_EQ(Field(image, 22), 0) << "CS";
}

TEST(DosRelease, DirectoryAt46000AndEveryKeyInsideTheImage) {
    const std::string image = ReadAll(WM_DOS_IMAGE);
    const std::string release = ReadAll(WM_DOS_RELEASE);
    std::string error;
    const auto dir = wmrelease::ReadDirectory(wmrelease::Bytes(release.begin(), release.end()), &error);
    ASSERT_TRUE(dir.has_value()) << error;
    EXPECT_EQ(dir->imageEnd, int32_t(image.size()));
    EXPECT_EQ(dir->directoryOffset, 46000);
    EXPECT_EQ(release.substr(0, image.size()), image);
    EXPECT_EQ(wmrelease::FillerProblem(image.size()), "");
}

}  // namespace
