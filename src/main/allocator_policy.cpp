/*
 * Sets glibc's mmap threshold explicitly, which also turns off its automatic growth.
 */
#include "main/allocator_policy.h"

#include <malloc.h>

namespace zarvo {

void setAllocatorPolicy() { mallopt(M_MMAP_THRESHOLD, 1 << 20); }

}  // namespace zarvo
