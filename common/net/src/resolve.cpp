/*
 * Looks up host names without blocking the I/O context. start_lookup runs the given lookup on a
 * detached thread that delivers into a mutex-guarded PendingLookup, and take_lookup polls that
 * shared state from a coroutine on a timer that backs off. resolve races the poll against an
 * optional deadline. The thread touches only the PendingLookup held by shared_ptr, so it may
 * finish after every waiter has gone, and cancel() makes its late answer be dropped.
 */
#include "korvo/net/resolve.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "net_detail.h"

namespace korvo::net {

namespace asio = boost::asio;

// Blocks the calling thread for the whole lookup. A failure becomes an error carrying the
// describe() text.
Result<Endpoints> system_lookup(const std::string& host, std::uint16_t port) {
  // The synchronous resolver runs getaddrinfo right here; its context only has to exist.
  asio::io_context unused;
  asio::ip::tcp::resolver resolver(unused);
  boost::system::error_code ec;
  auto found = resolver.resolve(host, std::to_string(port), ec);
  if (ec) return error(detail::describe(ec));
  return found;
}

namespace detail {

void PendingLookup::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
}

void PendingLookup::deliver(Result<Endpoints> found) {
  std::lock_guard lock(mutex_);
  // Once the lookup is cancelled, its answer is discarded, so take() keeps reporting cancellation.
  if (!cancelled_) answer_ = std::move(found);
}

std::optional<Result<Endpoints>> PendingLookup::take() {
  std::lock_guard lock(mutex_);
  if (cancelled_) return Result<Endpoints>(error("operation cancelled"));
  return std::move(answer_);
}

std::shared_ptr<PendingLookup> start_lookup(std::string host, std::uint16_t port, Lookup lookup) {
  auto pending = std::make_shared<PendingLookup>();
  try {
    std::thread([pending, lookup = std::move(lookup), host = std::move(host), port] {
      pending->deliver(lookup(host, port));
    }).detach();
  } catch (const std::system_error& e) {
    pending->deliver(error(e.code().message()));
  }
  return pending;
}

asio::awaitable<Result<Endpoints>> take_lookup(std::shared_ptr<PendingLookup> pending) {
  // The thread cannot wake an I/O object safely, so the answer is looked for on a
  // short timer: at first often (a cached name answers at once), then every 20 ms.
  asio::steady_timer timer(co_await asio::this_coro::executor);
  boost::system::error_code ec;
  std::chrono::milliseconds wait(1);
  std::optional<Result<Endpoints>> found = pending->take();
  while (!found) {
    timer.expires_after(wait);
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    // A cancelled wait ends the poll but leaves the lookup thread running; its answer is never
    // taken.
    if (ec) co_return error("operation cancelled");
    // The waits run 1, 2, 4, 8 and 16 ms, then 20 ms each, so a quick answer is picked up soon and
    // a slow lookup is polled at most every 20 ms.
    wait = std::min(wait * 2, std::chrono::milliseconds(20));
    found = pending->take();
  }
  co_return std::move(*found);
}

}  // namespace detail

asio::awaitable<Result<Endpoints>> resolve(std::string host, std::uint16_t port,
                                           std::optional<std::chrono::milliseconds> limit,
                                           Lookup lookup) {
  auto executor = co_await asio::this_coro::executor;
  auto pending = detail::start_lookup(std::move(host), port, std::move(lookup));
  if (!limit) co_return co_await detail::take_lookup(pending);
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(executor, *limit);
  // The || operator cancels whichever side loses. When the timer fires first, index 1 is set and
  // the poll's own timer is cancelled.
  auto first = co_await (detail::take_lookup(pending) || timer.async_wait(asio::use_awaitable));
  if (first.index() == 1) {
    // Marking the lookup cancelled turns the thread's later deliver() into a no-op.
    pending->cancel();
    co_return error("operation timed out");
  }
  co_return std::move(std::get<0>(first));
}

}  // namespace korvo::net
