#include "event_connection.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/strand.hpp>

#include "korvo/net/websocket.h"
#include "model/conn_settings.h"

namespace sigilbox {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr auto kCloseLinger = std::chrono::milliseconds(500);

using Strand = asio::strand<asio::any_io_executor>;

// One open connection and what stops its reader.
struct Connection {
  explicit Connection(const Strand& strand, korvo::net::WebSocketClient client)
      : ws(std::move(client)), stop(strand), reader_done(strand) {}
  std::optional<korvo::net::WebSocketClient> ws;  // reset when dropped
  asio::steady_timer stop;                         // expires to stop the reader
  asio::steady_timer reader_done;                  // cancelled when the reader has ended
  bool reader_running = false;
};

// A turn in the line of connect/close/reconnect operations.
struct Waiter {
  explicit Waiter(const Strand& strand) : timer(strand) {}
  asio::steady_timer timer;
  bool granted = false;
};

std::chrono::milliseconds remaining(WebSocketManager::Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - WebSocketManager::Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

// Everything but the strand itself is touched on the strand only.
struct WebSocketManager::State {
  std::mutex strand_mu;
  std::optional<Strand> strand_slot;

  std::shared_ptr<Connection> ws_stream;       // the open connection
  std::shared_ptr<Connection> ws_reader_task;  // the connection whose reader was started last
  bool busy = false;
  std::deque<std::shared_ptr<Waiter>> waiters;

  // The strand of the first executor that asks; every operation runs on it.
  Strand strand(const asio::any_io_executor& ex) {
    std::lock_guard lock(strand_mu);
    if (!strand_slot) strand_slot.emplace(asio::make_strand(ex));
    return *strand_slot;
  }

  host::Task<bool> acquire(Clock::time_point deadline) {
    if (!busy) {
      busy = true;
      co_return true;
    }
    auto w = std::make_shared<Waiter>(*strand_slot);
    w->timer.expires_at(deadline);
    waiters.push_back(w);
    co_await w->timer.async_wait(asio::as_tuple(asio::use_awaitable));
    if (w->granted) co_return true;
    std::erase(waiters, w);
    co_return false;
  }

  void release() {
    if (waiters.empty()) {
      busy = false;
      return;
    }
    auto next = waiters.front();
    waiters.pop_front();
    next->granted = true;
    next->timer.cancel();
  }

  // Stops the reader of the last connection and waits until it has ended.
  host::Task<void> stop_reader() {
    std::shared_ptr<Connection> c = std::move(ws_reader_task);
    if (!c || !c->reader_running) co_return;
    // An expired timer also stops a reader that has not started waiting yet.
    c->stop.expires_at(Clock::time_point::min());
    c->reader_done.expires_at(Clock::time_point::max());
    while (c->reader_running) co_await c->reader_done.async_wait(asio::as_tuple(asio::use_awaitable));
  }

  // The close itself, on the manager's turn: stops the reader, takes the connection out
  // and sends its Close frame.
  host::Task<void> ws_close(Clock::time_point deadline) {
    co_await stop_reader();
    std::shared_ptr<Connection> c = std::move(ws_stream);
    if (!c || !c->ws) co_return;
    korvo::net::WebSocketClient ws = std::move(*c->ws);
    c->ws.reset();
    co_await ws.close(std::nullopt, std::min(kCloseLinger, remaining(deadline)));
  }

  host::Task<korvo::Result<void>> connect_locked(std::string url, Clock::time_point deadline,
                                                 std::shared_ptr<State> self) {
    auto opened = co_await korvo::net::WebSocketClient::connect(url, remaining(deadline));
    if (!opened) co_return korvo::error("WebSocket connection failed: " + opened.error());
    // A connection that is still open (there is none after a close) gives way.
    co_await stop_reader();
    if (ws_stream) ws_stream->ws.reset();
    auto c = std::make_shared<Connection>(*strand_slot, std::move(opened).value());
    ws_stream = c;
    ws_reader_task = c;
    c->reader_running = true;
    c->stop.expires_at(Clock::time_point::max());
    asio::co_spawn(*strand_slot, ws_reader_loop(std::move(self), c), asio::detached);
    co_return korvo::Result<void>();
  }

  // The reader: runs until the connection is over or it is stopped. Nothing that
  // arrives is used (pings are answered by the client).
  static host::Task<void> ws_reader_loop(std::shared_ptr<State> self, std::shared_ptr<Connection> c) {
    auto ignore = [](const korvo::net::WsMessage&) {};
    auto end = co_await (korvo::net::read_until_over(*c->ws, ignore) ||
                         c->stop.async_wait(asio::as_tuple(asio::use_awaitable)));
    // Over on its own: only this reader's own connection is cleared. Stopped: whoever
    // stopped it owns the connection.
    if (end.index() == 0 && self->ws_stream == c) {
      self->ws_stream.reset();
      c->ws.reset();
    }
    c->reader_running = false;
    c->reader_done.cancel();
  }
};

namespace {

// The operations as they run on the manager's strand, one at a time.
host::Task<korvo::Result<void>> connect_op(std::shared_ptr<WebSocketManager::State> s, std::string url,
                                           WebSocketManager::Clock::time_point deadline) {
  const bool turn = co_await s->acquire(deadline);
  if (!turn) co_return korvo::error("WebSocket connection failed: timed out");
  auto r = co_await s->connect_locked(std::move(url), deadline, s);
  s->release();
  co_return r;
}

host::Task<void> close_op(std::shared_ptr<WebSocketManager::State> s, WebSocketManager::Clock::time_point deadline) {
  const bool turn = co_await s->acquire(deadline);
  if (!turn) co_return;
  co_await s->ws_close(deadline);
  s->release();
}

korvo::Error reconnect_timed_out() { return korvo::error("WebSocket reconnect timed out"); }

host::Task<korvo::Result<void>> reconnect_op(std::shared_ptr<WebSocketManager::State> s,
                                             WebSocketManager::UrlSource source,
                                             WebSocketManager::Clock::time_point deadline) {
  using Clock = WebSocketManager::Clock;
  const bool turn = co_await s->acquire(deadline);
  if (!turn) co_return reconnect_timed_out();
  auto url = source();
  if (!url) {
    s->release();
    co_return korvo::error(url.error());
  }
  co_await s->ws_close(deadline);
  korvo::Result<void> r = reconnect_timed_out();
  if (Clock::now() < deadline) r = co_await s->connect_locked(std::move(url).value(), deadline, s);
  s->release();
  if (!r && Clock::now() >= deadline) co_return reconnect_timed_out();
  co_return r;
}

host::Task<bool> connected_op(std::shared_ptr<WebSocketManager::State> s) {
  co_return s->ws_stream != nullptr && s->ws_stream->ws.has_value();
}

}  // namespace

WebSocketManager::WebSocketManager() : state_(std::make_shared<State>()) {}

host::Task<korvo::Result<void>> WebSocketManager::ws_connect(std::string url, Clock::time_point deadline) {
  auto strand = state_->strand(co_await asio::this_coro::executor);
  co_return co_await asio::co_spawn(strand, connect_op(state_, std::move(url), deadline), asio::use_awaitable);
}

host::Task<void> WebSocketManager::ws_close_with_timeout(Clock::time_point deadline) {
  auto strand = state_->strand(co_await asio::this_coro::executor);
  co_await asio::co_spawn(strand, close_op(state_, deadline), asio::use_awaitable);
}

host::Task<korvo::Result<void>> WebSocketManager::ws_reconnect(UrlSource url, Clock::time_point deadline) {
  auto strand = state_->strand(co_await asio::this_coro::executor);
  co_return co_await asio::co_spawn(strand, reconnect_op(state_, std::move(url), deadline), asio::use_awaitable);
}

host::Task<bool> WebSocketManager::connected() const {
  auto strand = state_->strand(co_await asio::this_coro::executor);
  co_return co_await asio::co_spawn(strand, connected_op(state_), asio::use_awaitable);
}

host::Task<void> ws_startup_task(WebSocketManager manager) {
  auto url = websocket_url();
  if (!url) co_return;
  co_await manager.ws_connect(std::move(url).value(), WebSocketManager::Clock::now() + kStartupConnectLimit);
}

host::Task<korvo::Result<void>> retry_connection(WebSocketManager manager) {
  load_conn_config();
  // The URL of the settings stored when the reconnect's turn comes: an older retry
  // that gets its turn last still connects with the newest settings.
  co_return co_await manager.ws_reconnect(&websocket_url, WebSocketManager::Clock::now() + kReconnectLimit);
}

}  // namespace sigilbox
