// The mark every installer image carries (src/image_mark), put together at
// run time so that no program that looks for it, wmrelease included, holds
// the byte string itself and passes for an image.
#pragma once

#include <string>

namespace wmrelease {

inline std::string InstallerImageMark() {
    std::string mark = "WENDMOOR 3000";
    mark += " INSTALLER ";
    mark += "IMAGE";
    return mark;
}

}  // namespace wmrelease
