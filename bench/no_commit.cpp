// Preloaded into one series of installations (LD_PRELOAD) so that make bench
// can show, side by side, what committing each file to the disk costs: the
// calls that wait for the disk return at once, as on a file system that
// keeps no promise of durability.
#include <fcntl.h>
#include <sys/types.h>

extern "C" {
int fsync(int) { return 0; }
int fdatasync(int) { return 0; }
int sync_file_range(int, off64_t, off64_t, unsigned int) { return 0; }
}
