// How the C library's allocator serves large blocks, set once at the start of the process, before
// its threads. glibc maps a block of at least its threshold straight from the system, but raises
// the threshold to the size of every such block freed, up to 32 MiB. A process that once freed a
// big buffer (an AI answer, a decoded file) then serves blocks of that size from its heaps: a
// growing buffer is copied at every growth (the studio page's text: copies of tens of megabytes on
// the main thread) and freed ones stay resident, pinned by their neighbours. A fixed threshold
// keeps every block from 1 MiB up mapped: grown in place and given back when freed.
#pragma once

namespace zarvo {

void setAllocatorPolicy();

}  // namespace zarvo
