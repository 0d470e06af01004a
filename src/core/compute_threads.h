// How many threads a compute job (speech recognition, a translation) should run: never more than
// the processors this process may use, and no more than are free when the job starts. ggml's
// threads meet at a barrier after every operation, so a thread that waits for a processor stalls
// all the others; on a busy machine fewer threads finish sooner.
// Thread-safe; each call reads /proc afresh.
#pragma once

namespace zarvo {

// Processors in this process's affinity mask; at least 1.
int usableProcessors();

// Usable processors less the other tasks the kernel counts as runnable right now; at least 1.
int freeProcessors();

// `wanted` (at least 1) cut to the free processors.
int jobThreads(int wanted);

}  // namespace zarvo
