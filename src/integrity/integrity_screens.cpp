// STUB: replaced by the release archive and integrity screens.
#include "integrity/integrity.h"
namespace wm {
void ReleaseArchiveScreen() {}
void IntegrityTestScreen(const Text&, int32_t) {}
void IntegrityWarning() {}
}
