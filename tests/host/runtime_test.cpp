// The async run time and the main-loop queue.
#include "runtime.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <set>
#include <thread>

using namespace std::chrono_literals;

TEST(MainQueue, EveryProducersOrderReachesTheMainLoop) {
  fw::MainQueue q;
  std::vector<std::pair<int, int>> seen;
  constexpr int kEach = 2000;
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t)
    producers.emplace_back([&, t] {
      // The items append to seen without a lock. That holds because posting only queues them; they
      // run later, on the thread that iterates the main context.
      for (int i = 0; i < kEach; ++i) q.post([&seen, t, i] { seen.emplace_back(t, i); });
    });
  // Joined before draining, so pending() already counts all 8000 items and cannot reach zero while
  // a producer is still posting.
  for (auto& p : producers) p.join();
  // The main loop drains in bounded batches; here the test is the main loop.
  GMainContext* ctx = g_main_context_default();
  ASSERT_TRUE(g_main_context_acquire(ctx));
  while (q.pending() > 0) g_main_context_iteration(ctx, FALSE);
  g_main_context_release(ctx);
  ASSERT_EQ(seen.size(), 4u * kEach);
  int next[4] = {0, 0, 0, 0};
  // Producers may interleave, but each one's numbers must rise without a gap: (0,0), (1,0), (0,1)
  // passes, while (0,1) before (0,0) fails.
  for (auto [t, i] : seen) ASSERT_EQ(i, next[t]++) << "producer " << t;
}

TEST(MainQueue, ABatchLeavesTheRestForLaterAndAFailingItemStopsNothing) {
  fw::MainQueue q;
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i)
    q.post([&seen, i] {
      if (i == 1) throw std::runtime_error("bad item");
      seen.push_back(i);
    });
  // The batch covers items 0 and 1. Item 1 throws, yet it uses up its place, so only 0 is
  // recorded; true says that items remain.
  EXPECT_TRUE(q.drain(2));
  EXPECT_EQ(seen, (std::vector<int>{0}));
  EXPECT_FALSE(q.drain(10));
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 3, 4}));
  // Drain sources attached to the default context find nothing left.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(Runtime, BlockingJobsDoNotHoldTheWorkers) {
  // With a single worker, one blocking job running on it would be enough to stall the task spawned
  // further down.
  fw::Runtime rt(fw::Runtime::Options{.workers = 1});
  std::latch release(1), entered(3);
  std::promise<std::vector<int>> results;
  std::mutex m;
  std::vector<int> got;
  std::set<std::thread::id> job_threads, then_threads;
  const auto caller = std::this_thread::get_id();
  for (int i = 0; i < 3; ++i)
    rt.spawn_blocking<int>(
        [&, i] {
          {
            std::lock_guard lock(m);
            job_threads.insert(std::this_thread::get_id());
          }
          // The latch opens only when all three jobs are inside at the same moment. Jobs that
          // shared a thread would leave the test waiting here.
          entered.count_down();
          release.wait();
          return i;
        },
        [&](std::expected<int, fw::JoinError> r) {
          std::lock_guard lock(m);
          then_threads.insert(std::this_thread::get_id());
          got.push_back(*r);
          // The promise can be set only once, so the third result sets it, under the lock.
          if (got.size() == 3) results.set_value(got);
        });
  // All three block at once, each on a thread of its own; the one worker is
  // still free for tasks.
  entered.wait();
  std::promise<void> ran;
  rt.spawn([&] { ran.set_value(); });
  // The jobs are still held by release, so this task can finish only on a thread they do not
  // occupy.
  ASSERT_EQ(ran.get_future().wait_for(5s), std::future_status::ready);
  release.count_down();
  auto fut = results.get_future();
  ASSERT_EQ(fut.wait_for(5s), std::future_status::ready);
  auto v = fut.get();
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(job_threads.size(), 3u) << "each blocking job has a thread of its own";
  EXPECT_EQ(then_threads.size(), 1u) << "results come back on the one worker";
  EXPECT_FALSE(then_threads.contains(caller));
  for (auto id : then_threads) EXPECT_FALSE(job_threads.contains(id));
}

TEST(Runtime, AJobThatThrowsIsReportedAndIdleThreadsEnd) {
  fw::Runtime rt(fw::Runtime::Options{.workers = 2, .keep_alive = 50ms});
  std::promise<std::string> error;
  rt.spawn_blocking<int>([]() -> int { throw std::runtime_error("boom"); },
                         [&](std::expected<int, fw::JoinError> r) { error.set_value(r ? "" : r.error().description); });
  auto f = error.get_future();
  ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(f.get(), "the job ended abnormally: boom");
  // Polls for at least a second in steps of 10 ms, ample for idle threads that end after 50 ms,
  // and stops as soon as none are left.
  for (int i = 0; i < 100 && rt.blocking_threads() > 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(rt.blocking_threads(), 0u);
}
