// Linked into the fuzz programs whose readers write files: these take the place of the C library's
// flushes to disk, which made each run wait for the disk (and, for syncfs, for every other writer
// of the file system) and the fuzzing shallow. What the targets check (what lands in which file)
// does not depend on the flushes; the tests of the writers keep them.
#include <unistd.h>

extern "C" {
int fsync(int) { return 0; }
int fdatasync(int) { return 0; }
int syncfs(int) { return 0; }
}
