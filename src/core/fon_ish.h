// Work off the main thread: a FonIsh runs ish on a worker thread; ish hands its results back with
// postToMain (core/main_queue.h). The application passes Qt's thread pool (platform/qt/qt_fon.h).
#pragma once

#include <functional>

namespace zarvo {

using FonIsh = std::function<void(std::function<void()> ish)>;

}  // namespace zarvo
