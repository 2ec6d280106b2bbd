#pragma once
// The asynchronous runtime: a multi-threaded Boost.Asio pool running C++20
// coroutine tasks, with timers, time limits and an asynchronous mutex.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <coroutine>
#include <deque>
#include <mutex>
#include <optional>
#include <variant>

namespace host {

template <typename T>
using Task = boost::asio::awaitable<T>;

class Runtime {
 public:
  explicit Runtime(std::size_t threads = 0);  // 0: one per CPU, at least 2
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  using executor_type = boost::asio::thread_pool::executor_type;
  executor_type executor() { return pool_.get_executor(); }

  // Starts a detached task; nothing waits for it. An escaping exception is
  // written to standard error and ends the task only.
  void spawn(Task<void> task);

  // Stops accepting work and joins the worker threads.
  void shutdown();

 private:
  boost::asio::thread_pool pool_;
};

// Waits `d` without blocking a worker.
Task<void> sleep_for(std::chrono::steady_clock::duration d);

// Runs `task` against a timer: its value, or nothing when the time ran out
// first (the task is then cancelled).
template <typename T>
Task<std::optional<T>> with_timeout(Task<T> task, std::chrono::steady_clock::duration d) {
  using namespace boost::asio::experimental::awaitable_operators;
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, d);
  auto r = co_await (std::move(task) || timer.async_wait(boost::asio::use_awaitable));
  if (r.index() == 0) co_return std::optional<T>(std::move(std::get<0>(r)));
  co_return std::nullopt;
}

// Same for a task without a value: true when it finished in time.
Task<bool> with_timeout(Task<void> task, std::chrono::steady_clock::duration d);

// A mutex for tasks: `auto guard = co_await m.lock();` suspends instead of
// blocking a worker thread. Waiters are served in arrival order.
class AsyncMutex {
 public:
  class Guard {
   public:
    Guard() = default;
    explicit Guard(AsyncMutex* m) : m_(m) {}
    Guard(Guard&& o) noexcept : m_(std::exchange(o.m_, nullptr)) {}
    Guard& operator=(Guard&& o) noexcept {
      if (this != &o) {
        release();
        m_ = std::exchange(o.m_, nullptr);
      }
      return *this;
    }
    ~Guard() { release(); }
    void release() {
      if (m_) std::exchange(m_, nullptr)->unlock();
    }

   private:
    AsyncMutex* m_ = nullptr;
  };

  Task<Guard> lock();
  bool try_lock();
  void unlock();

 private:
  struct Waiter;
  std::mutex mu_;
  bool locked_ = false;
  std::deque<Waiter*> waiters_;
};

}  // namespace host
