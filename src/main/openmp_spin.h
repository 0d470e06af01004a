// Bounds how long ggml's OpenMP threads spin at a barrier before they sleep. libgomp's default
// spins for milliseconds: on an idle machine that is harmless, but when other work takes the
// processors the spinning threads starve the one everybody waits for, and a step costs hundreds
// of times its idle time. Sleeping at once (OMP_WAIT_POLICY=passive) costs the idle machine a
// third more instead. A short spin keeps both.
//
// libgomp reads its settings once, when it is loaded with the process (ggml links it), so the
// bound must be in the environment before the program starts: the call re-executes the program
// with it. Call first thing in main, before any thread exists.
#pragma once

namespace zarvo {

// Spins per barrier wait before sleeping; about 40 microseconds on current processors.
inline constexpr const char* kOpenMpSpinCount = "2000";

// When neither GOMP_SPINCOUNT nor OMP_WAIT_POLICY is set: sets GOMP_SPINCOUNT and re-executes
// /proc/self/exe with `argv`. Returns when a setting is already there (also after the re-exec) or
// when the re-exec fails; the program then runs on with libgomp's defaults.
void boundOpenMpSpinning(char** argv);

}  // namespace zarvo
