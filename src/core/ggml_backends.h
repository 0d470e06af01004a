// Debian's ggml ships its compute backends as plug-ins that nothing loads by itself. Every user of
// ggml in the process (speech and translation alike) calls this first; the first call loads them.
#pragma once

namespace zarvo {

void loadGgmlBackends();

}  // namespace zarvo
