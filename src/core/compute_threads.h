// How many threads a compute job (speech recognition, a translation, loading a model) runs: never
// more than the processors this process may use. ggml's threads meet at a barrier after every
// operation, so a thread that waits for a processor stalls all the others; more threads than
// processors turn that into the rule. Fewer threads when other programs keep the processors busy
// would not help: the scheduler shares the processors per thread, so a job with fewer threads only
// gets less of them (measured with the translation bench: 1.5 to 1.9 times slower than 4 threads
// beside 16 busy loops on 8 processors).
//
// The count is handed to ggml explicitly, so OpenMP's OMP_NUM_THREADS, which a desktop session may
// set for its own reasons, changes nothing. A user lowers it for Zarvo alone with ZARVO_THREADS
// (a positive number; anything else is ignored); it never raises the count.
// Thread-safe; the affinity mask and ZARVO_THREADS are read afresh at each call.
#pragma once

namespace zarvo {

// Processors in this process's affinity mask; at least 1.
int usableProcessors();

// ZARVO_THREADS when it holds a positive number, else 0.
int userThreadLimit();

// `wanted` (at least 1) cut to the usable processors and to ZARVO_THREADS.
int jobThreads(int wanted);

}  // namespace zarvo
