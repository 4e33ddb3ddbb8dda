// STUB: replaced by the image-end rule.
#include "payload/payload.h"
namespace wm {
int32_t ExecutableImageEnd(ReadAtFn, void*) { return -1; }
}
