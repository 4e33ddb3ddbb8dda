// The screens around the integrity test: where the release archive is, the
// test with its bar, and the warning when the test fails.
#pragma once

#include "base/text.h"

namespace wm {

void ReleaseArchiveScreen();
void IntegrityTestScreen(const Text& archiveName, int32_t archiveSize);
void IntegrityWarning();

}  // namespace wm
