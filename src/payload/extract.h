// Extraction of the release's entries into the current directory.
#pragma once

#include "base/text.h"

namespace wm {

// Writes entry k (1..18) into the current directory, painting the bar.
void ExtractEntry(int k);

}  // namespace wm
