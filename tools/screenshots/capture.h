// The screens of an installation as pictures: the installer run on the
// simulated PC through a new installation, a failed integrity test, an
// upgrade and a start on a monochrome display, each screen kept as it
// stands at a chosen moment.
#pragma once

#include <string>
#include <vector>

#include "screenshots/svg.h"

namespace wm::screenshots {

struct Picture {
    std::string file;         // "01-title.svg": the number gives the order
    std::string description;  // one line, for the picture's title and the README
    ScreenImage screen;
};

// Every picture, in order. Throws std::runtime_error naming the first
// moment that never came (the screens no longer look as these runs expect)
// or a run that did not end as it should.
std::vector<Picture> CapturePictures();

// The picture's SVG document, titled with its description.
std::string PictureSvg(const Picture& picture);

}  // namespace wm::screenshots
