/*
 * Runs coroutine tasks on a thread pool and gives them timers, a timeout race and a mutex that
 * waits without blocking a thread. AsyncMutex hands the lock to its waiters in the order they
 * arrived.
 */
#include "host/runtime.h"

#include <functional>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <iostream>
#include <thread>

namespace host {

// When given 0, the pool uses the hardware thread count, but never fewer than 2 threads; if
// hardware_concurrency reports 0, the pool gets 2.
Runtime::Runtime(std::size_t threads)
    : pool_(threads ? threads : std::max<std::size_t>(2, std::thread::hardware_concurrency())) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn(Task<void> task) {
  // A task's exception is only printed; the caller of spawn never sees it.
  boost::asio::co_spawn(pool_, std::move(task), [](std::exception_ptr e) {
    if (!e) return;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      std::cerr << "task failed: " << ex.what() << std::endl;
    } catch (...) {
      std::cerr << "task failed" << std::endl;
    }
  });
}

void Runtime::shutdown() {
  pool_.stop();
  pool_.join();
}

Task<void> sleep_for(std::chrono::steady_clock::duration d) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, d);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

Task<bool> with_timeout(Task<void> task, std::chrono::steady_clock::duration d) {
  using namespace boost::asio::experimental::awaitable_operators;
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, d);
  auto r = co_await (std::move(task) || timer.async_wait(boost::asio::use_awaitable));
  // The || operator cancels whichever side loses, so true means the task finished before the
  // timer.
  co_return r.index() == 0;
}

struct AsyncMutex::Waiter {
  std::function<void()> wake;  // posts the waiting task's continuation
};

bool AsyncMutex::try_lock() {
  std::lock_guard lock(mu_);
  if (locked_) return false;
  locked_ = true;
  return true;
}

Task<AsyncMutex::Guard> AsyncMutex::lock() {
  if (try_lock()) co_return Guard(this);
  // Slow path: the lock may have been released since try_lock, so the check is made again under
  // mu_, and a free lock is taken and the task resumed at once.
  co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void()>(
      [this](auto handler) {
        auto ex = boost::asio::get_associated_executor(handler);
        // The handler can only be moved, so it is kept in a shared_ptr to let the copyable
        // std::function hold it.
        auto h = std::make_shared<decltype(handler)>(std::move(handler));
        std::function<void()> wake = [ex, h] { boost::asio::post(ex, [h] { std::move(*h)(); }); };
        std::unique_lock lock(mu_);
        if (!locked_) {
          locked_ = true;
          lock.unlock();
          wake();
          return;
        }
        waiters_.push_back(new Waiter{std::move(wake)});
      },
      boost::asio::use_awaitable);
  co_return Guard(this);
}

// Hands the lock straight to the first waiter, so arrival order is kept.
void AsyncMutex::unlock() {
  Waiter* next = nullptr;
  {
    std::lock_guard lock(mu_);
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    next = waiters_.front();
    waiters_.pop_front();
  }
  // locked_ stays true across the hand-off, so no other caller can slip in; wake runs outside mu_.
  auto wake = std::move(next->wake);
  delete next;
  wake();
}

}  // namespace host
