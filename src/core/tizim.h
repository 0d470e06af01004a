// This machine as the log, statistics and the update feed name it. Callable from any thread.
#pragma once

#include <string>
#include <string_view>

namespace zarvo::Tizim {

// The processor architecture this build runs on, as the kernel names it: "x86_64", "aarch64", ...
std::string_view arxitektura();

// "Linux <kernel release>", or "Linux" when the kernel does not say.
std::string osMatni();

}  // namespace zarvo::Tizim
