// STUB: replaced by pack, list and unpack.
#include "wmrelease/commands.h"
namespace wmrelease {
int Pack(int, char**) { return 2; }
int List(int, char**) { return 2; }
int Unpack(int, char**) { return 2; }
}
