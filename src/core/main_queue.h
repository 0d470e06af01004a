// The main queue: the one thread that owns windows, timers and every user-visible state.
//
// Logic code hands work to it with postToMain(); the application installs a poster backed by its
// event loop at start-up, tests install their own loop (tests/support). postToMain() may be called
// from any thread; jobs run in the order they were posted. Before a poster is installed, posted
// jobs are kept and handed over when one is installed, so nothing posted early is lost.
#pragma once

#include <functional>

namespace zarvo {

using MainPoster = std::function<void(std::function<void()>)>;

// Installs the poster (null uninstalls it). Also records the calling thread as the main thread.
void installMainPoster(MainPoster poster);

// Queues job to run on the main thread.
void postToMain(std::function<void()> job);

// True on the thread that installed the poster.
bool isMainThread();

}  // namespace zarvo
