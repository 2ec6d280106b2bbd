/*
 * Checks the coroutine runtime. AsyncMutex must admit one task at a time and hand the lock to
 * waiters in the order they arrived. with_timeout must give the task's value when it finishes in
 * time and an empty result when it does not.
 */
#include "host/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <numeric>

namespace {

using namespace std::chrono_literals;

// Tasks that sleep while holding the lock: never two inside at once. With one
// worker the tasks queue in spawn order, and are let in in that order.
void run_locked_tasks(std::size_t threads, bool check_order) {
  host::Runtime rt(threads);
  host::AsyncMutex m;
  std::atomic<int> inside{0}, max_inside{0}, finished{0};
  std::vector<int> order;
  std::promise<void> all;
  constexpr int kTasks = 40;
  // Each task counts how many tasks are inside after it enters, so a max_inside above 1 would mean
  // two tasks held the lock at once. order is written with no lock of its own and relies on the
  // mutex.
  auto task = [&](int i) -> host::Task<void> {
    auto guard = co_await m.lock();
    int now = ++inside;
    max_inside = std::max(max_inside.load(), now);
    order.push_back(i);
    co_await host::sleep_for(1ms);
    --inside;
    guard.release();
    if (++finished == kTasks) all.set_value();
  };
  // The test takes the lock first, so all 40 tasks pile up as waiters before any gets in. The 20
  // ms sleep gives them time to queue, and unlock then lets them through one by one.
  ASSERT_TRUE(m.try_lock());
  for (int i = 0; i < kTasks; ++i) rt.spawn(task(i));
  std::this_thread::sleep_for(20ms);
  m.unlock();
  // The wait is bounded so that a lost wakeup fails the test instead of hanging it.
  ASSERT_EQ(all.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(max_inside.load(), 1);
  if (check_order) {
    std::vector<int> expected(kTasks);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
  }
}

TEST(Runtime, AsyncMutexExcludesAcrossWorkers) { run_locked_tasks(4, false); }
TEST(Runtime, AsyncMutexServesWaitersInArrivalOrder) { run_locked_tasks(1, true); }

TEST(Runtime, TimeoutRacesTheTask) {
  host::Runtime rt(2);
  // Runs one timeout-wrapped task on the runtime and blocks the test thread on a promise until the
  // result arrives.
  auto run = [&](auto work) {
    std::promise<typename decltype(work())::value_type> p;
    auto f = p.get_future();
    boost::asio::co_spawn(rt.executor(), [&]() -> host::Task<void> { p.set_value(co_await work()); },
                          boost::asio::detached);
    return f.get();
  };
  // quick finishes after 5 ms against a 2 s limit and gives 7. slow would take 10 s but is cut off
  // after 20 ms and gives nullopt. The 5 s bound shows that slow was not awaited to its end.
  auto quick = [] { return host::with_timeout([]() -> host::Task<int> { co_await host::sleep_for(5ms); co_return 7; }(), 2s); };
  auto slow = [] { return host::with_timeout([]() -> host::Task<int> { co_await host::sleep_for(10s); co_return 7; }(), 20ms); };
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run(quick), std::optional<int>(7));
  EXPECT_EQ(run(slow), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  // For a void task the result only says whether it finished in time; a 1 s sleep against a 10 ms
  // limit says it did not.
  auto unit = [] { return host::with_timeout(host::sleep_for(1s), 10ms); };
  EXPECT_FALSE(run(unit));
}

}  // namespace
