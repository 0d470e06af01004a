// How many threads a compute job (speech recognition, a translation) should run: never more than
// the processors this process may use. ggml's threads meet at a barrier after every operation, so
// a thread that waits for a processor stalls all the others; more threads than processors turn
// that into the rule. Fewer threads when other programs keep the processors busy would not help:
// the scheduler shares the processors per thread, so a job with fewer threads only gets less of
// them (measured with the translation bench: 1.5 to 1.9 times slower than 4 threads beside 16
// busy loops on 8 processors).
// Thread-safe.
#pragma once

namespace zarvo {

// Processors in this process's affinity mask; at least 1.
int usableProcessors();

// `wanted` (at least 1) cut to the usable processors, read afresh at each call.
int jobThreads(int wanted);

}  // namespace zarvo
