// wmscreens FOLDER: runs the installer on the simulated PC and writes each of
// its screens into FOLDER as an SVG picture, printing one line per picture.
// Pictures of an earlier run that this one no longer makes are removed.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "screenshots/capture.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wmscreens FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[1];
    try {
        const auto pictures = wm::screenshots::CapturePictures();
        fs::create_directories(folder);
        std::set<std::string> made;
        for (const auto& picture : pictures) {
            const fs::path path = folder / picture.file;
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << wm::screenshots::PictureSvg(picture);
            out.close();
            if (!out) throw std::runtime_error("cannot write " + path.string());
            made.insert(picture.file);
            std::printf("%s  %s\n", path.string().c_str(), picture.description.c_str());
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".svg" && made.count(name) == 0) fs::remove(entry.path());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wmscreens: %s\n", e.what());
        return 1;
    }
    return 0;
}
