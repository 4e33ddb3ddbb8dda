// The end of the executable image in a program file, shared by the installer
// and the release builder.
#pragma once

#include "base/text.h"

namespace wm {

// The end of the executable image in a program file, from its own header
// (ELF section and segment tables, or the MZ header's page counts). `read`
// fills buf with up to n bytes at offset and returns how many it gave.
// Returns -1 when the header is neither or cannot be read.
using ReadAtFn = int32_t (*)(void* context, int32_t offset, void* buf, int32_t n);
int32_t ExecutableImageEnd(ReadAtFn read, void* context);

}  // namespace wm
