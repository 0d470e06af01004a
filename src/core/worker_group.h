// WorkerGroup: the work one part of the program hands to worker threads, kept track of so that it can
// be stopped and waited for before the objects it uses are destroyed (at quit, by the entry).
//
// run() hands work to the FonIsh it was made with, together with how to ask that work to stop.
// stop() refuses any later run() and asks every accepted work that has not returned yet to stop;
// join() blocks until every accepted work has returned. The destructor does both. Work must not
// wait for the main queue when it has been asked to stop, since the main thread may be the one
// in join(). Work that throws ends there: the exception is logged and the process goes on (a job
// that must end with its error catches for itself). All methods are thread-safe. A stop hook runs
// on the thread that calls stop(), possibly just after its work returned, and may run more than once.
#pragma once

#include <functional>
#include <memory>

#include "core/fon_ish.h"

namespace zarvo {

class WorkerGroup {
 public:
  explicit WorkerGroup(FonIsh fon);
  ~WorkerGroup();
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;

  // False, and neither function is ever called, after stop(). stopHook may be empty.
  bool run(std::function<void()> work, std::function<void()> stopHook);
  void stop();
  void join();

 private:
  struct State;
  FonIsh fon_;
  std::shared_ptr<State> state_;
};

}  // namespace zarvo
