// STUB: replaced by stamp and check.
#include "wmrelease/commands.h"
namespace wmrelease {
int Stamp(int, char**) { return 2; }
int Check(int, char**) { return 2; }
}
