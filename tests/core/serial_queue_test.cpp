/*
 * Checks the order and the thread of queued work: jobs on a SerialQueue's worker, jobs passed on
 * from there to the main loop, and notifications to their observers. The jobs write to the test's
 * own variables by reference, so a queue test first reaches a point where they have finished, then
 * checks the results. That point is the queue's destructor, the return of sync, or a condition met
 * in runUntil.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/main_queue.h"
#include "core/notifications.h"
#include "core/serial_queue.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

TEST(SerialQueue, RunsJobsInOrderOneAtATimeAndDrainsOnDestruction) {
  std::vector<int> seen;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  {
    SerialQueue q("test.queue");
    // Submitters on several threads: each job must still run alone.
    std::vector<std::thread> submitters;
    for (int t = 0; t < 4; ++t)
      submitters.emplace_back([&, t] {
        for (int i = 0; i < 50; ++i)
          q.async([&, t, i] {
            // fetch_add returns the count before adding, so anything but 0 means another job was
            // still inside.
            if (running.fetch_add(1) != 0) overlapped = true;
            // Only one submitter's jobs are recorded: how the four mix is left open, but each
            // one's own order must hold. The vector has no lock because the jobs run one at a
            // time.
            if (t == 0) seen.push_back(i);
            running.fetch_sub(1);
          });
      });
    // The submitters use q, so they are joined before the scope ends and its destructor drains the
    // jobs.
    for (auto& s : submitters) s.join();
  }
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(seen.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
}

// What a job captured is freed on the worker before the next job starts: the studio hands its
// large lists over to be freed this way.
TEST(SerialQueue, FreesAJobOnTheWorkerBeforeTheNextOne) {
  // Notes which thread ran the destructor; with on left null it notes nothing.
  struct Freed {
    std::optional<std::thread::id>* on = nullptr;
    ~Freed() {
      if (on) *on = std::this_thread::get_id();
    }
  };
  std::optional<std::thread::id> freedOn, worker;
  bool freedBeforeNext = false;
  {
    SerialQueue q("test.free");
    auto held = std::make_shared<Freed>();
    held->on = &freedOn;
    // held is moved in, so the job is the only owner. A copy kept here would be freed on the
    // test's thread at the end of the scope.
    q.async([held = std::move(held), &worker] { worker = std::this_thread::get_id(); });
    // Runs second on the same worker, so it sees freedOn set only if the first job's captures are
    // already gone.
    q.async([&] { freedBeforeNext = freedOn.has_value(); });
  }
  ASSERT_TRUE(worker);
  EXPECT_EQ(freedOn, worker);
  EXPECT_TRUE(freedBeforeNext);
}

TEST(SerialQueue, SyncRunsOnTheWorkerAndWaits) {
  SerialQueue q("test.sync");
  std::optional<std::thread::id> ran;
  q.sync([&] { ran = std::this_thread::get_id(); });
  ASSERT_TRUE(ran);
  EXPECT_NE(*ran, std::this_thread::get_id());
}

TEST(MainQueue, JobsPostedFromOtherThreadsRunOnTheLoopThreadInOrder) {
  test::TestMainLoop loop;
  std::vector<int> order;
  std::atomic<bool> allOnMain{true};
  // Declared last and so destroyed first: its jobs refer to the variables above.
  SerialQueue q("test.poster");
  for (int i = 0; i < 20; ++i)
    q.async([&, i] {
      // Each job makes two hops, worker then loop, and the order must survive both.
      postToMain([&, i] {
        if (!isMainThread()) allOnMain = false;
        order.push_back(i);
      });
    });
  ASSERT_TRUE(loop.runUntil([&] { return order.size() == 20; }));
  EXPECT_TRUE(allOnMain);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
}

TEST(NotificationCenter, DeliversToLiveObserversOnly) {
  auto& nc = NotificationCenter::shared();
  int a = 0, b = 0;
  // The observation lasts as long as the returned object, so it has to be kept in a variable.
  auto obsA = nc.observe("sinov", [&] { ++a; });
  {
    auto obsB = nc.observe("sinov", [&] { ++b; });
    nc.post("sinov");
    nc.post("boshqa");
  }
  nc.post("sinov");
  // a hears the first and the last "sinov", b only the first because obsB is gone by then;
  // "boshqa" reaches neither.
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

}  // namespace
}  // namespace zarvo
