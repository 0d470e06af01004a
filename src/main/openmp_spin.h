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

#include <optional>
#include <string>

namespace zarvo {

// Spins per barrier wait before sleeping; about 40 microseconds on current processors.
inline constexpr const char* kOpenMpSpinCount = "2000";

// When neither GOMP_SPINCOUNT nor OMP_WAIT_POLICY is set, and /proc/self/exe is this program's own
// file (not the dynamic loader it was started through, not valgrind's tool, which would run in its
// place): sets GOMP_SPINCOUNT and re-executes /proc/self/exe with `argv`. The copy started that way
// takes the bound back out of its environment, which libgomp has read by then, so that the programs
// it starts (the browser, a terminal, the updater's restart) do not inherit it; a setting the user
// made stays. Returns a line for the log when the bound could not be set (the program then runs on
// with libgomp's defaults), none when it is set or the user's setting stands.
std::optional<std::string> boundOpenMpSpinning(char** argv);

}  // namespace zarvo
