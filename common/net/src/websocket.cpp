#include "korvo/net/websocket.h"

#include <atomic>
#include <functional>

#include <boost/asio.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "korvo/net/http.h"
#include "net_detail.h"

namespace korvo::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

namespace {

using detail::nothrow;

// What the reader hands to next(): a frame, the end of the stream, or a failure.
struct Item {
  enum class Kind { message, end, failure } kind = Kind::message;
  WsMessage message;
  std::string error;
};

// Frames a caller has not taken yet; the reader waits when this many are queued
// (or when their payloads pass kInboxBudget).
constexpr std::size_t inbox_capacity = 1024;
// How much of a message one read asks for.
constexpr std::size_t read_piece = 64 * 1024;

// The TCP stream under the WebSocket, reporting how each write ended. The WebSocket
// stream answers a Ping from inside a read; only its write tells whether the Pong went out.
class WatchedStream {
 public:
  using executor_type = beast::tcp_stream::executor_type;

  template <class Executor>
  explicit WatchedStream(Executor executor) : next_(std::move(executor)) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  beast::tcp_stream& next_layer() noexcept { return next_; }
  const beast::tcp_stream& next_layer() const noexcept { return next_; }

  template <class Buffers, class Handler>
  auto async_read_some(const Buffers& buffers, Handler&& handler) {
    return next_.async_read_some(buffers, std::forward<Handler>(handler));
  }

  template <class Buffers, class Handler>
  auto async_write_some(const Buffers& buffers, Handler&& handler) {
    auto executor = asio::get_associated_executor(handler, next_.get_executor());
    return next_.async_write_some(
        buffers, asio::bind_executor(executor, [this, h = std::forward<Handler>(handler)](
                                                   beast::error_code ec, std::size_t n) mutable {
          if (on_write) on_write(ec);
          std::move(h)(ec, n);
        }));
  }

  std::function<void(const beast::error_code&)> on_write;

 private:
  beast::tcp_stream next_;
};

// Closing the WebSocket tears down the TCP stream beneath.
template <class Handler>
void async_teardown(beast::role_type role, WatchedStream& stream, Handler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

}  // namespace

struct WebSocketClient::State {
  State(asio::any_io_executor ex, std::size_t max_message)
      : strand(asio::make_strand(ex)),
        ws(strand),
        watchdog(strand),
        inbox(strand, inbox_capacity),
        room(strand, 1),
        max_message(max_message) {}

  asio::strand<asio::any_io_executor> strand;
  std::shared_ptr<detail::PendingLookup> lookup;  // while the host name is looked up
  websocket::stream<WatchedStream> ws;
  asio::steady_timer watchdog;
  asio::experimental::concurrent_channel<void(beast::error_code, Item)> inbox;
  // Payload bytes in the inbox; next() takes them off and signals `room`.
  std::atomic<std::size_t> queued_bytes{0};
  asio::experimental::concurrent_channel<void(beast::error_code)> room;
  const std::size_t max_message;
  bool timed_out = false;
  bool user_writing = false;                // a send() of the caller is being written
  std::optional<std::string> ping_waiting;  // a Ping whose Pong is being written

  // Drops the TCP connection: every pending operation completes with an error.
  void drop() {
    beast::error_code ec;
    beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws).close();
  }

  // After `limit`, cancels what is pending and drops the connection.
  void arm(std::chrono::milliseconds limit, const std::shared_ptr<State>& self) {
    watchdog.expires_after(limit);
    watchdog.async_wait([weak = std::weak_ptr<State>(self)](beast::error_code ec) {
      auto s = weak.lock();
      if (ec || !s) return;
      s->timed_out = true;
      if (s->lookup) s->lookup->cancel();
      s->drop();
    });
  }

  std::string cause(const beast::error_code& ec) const {
    return timed_out ? "operation timed out" : detail::describe(ec);
  }

  void deliver(Item item) {
    // Control frames (125 bytes at most) come from inside a read; the reader
    // itself waits for room.
    const std::size_t size = item.message.payload.size();
    queued_bytes += size;
    if (!inbox.try_send(beast::error_code(), std::move(item))) queued_bytes -= size;
  }

  // Called by next() for each item it takes.
  void taken(const Item& item) {
    queued_bytes -= item.message.payload.size();
    room.try_send(beast::error_code());
  }

  // Hands over the Ping whose Pong was written, with the write's failure if it failed.
  void deliver_ping(const beast::error_code& pong) {
    if (!ping_waiting) return;
    WsMessage m;
    m.kind = WsMessage::Kind::ping;
    m.payload = std::move(*ping_waiting);
    ping_waiting.reset();
    if (pong) m.pong_error = cause(pong);
    deliver(Item{Item::Kind::message, std::move(m), {}});
  }
};

namespace {

awaitable<Result<void>> open(std::shared_ptr<WebSocketClient::State> s, std::string url,
                             std::optional<std::chrono::milliseconds> deadline) {
  auto parsed = detail::parse_url(url);
  if (parsed && parsed->scheme != "ws") parsed = error("URL scheme is not supported");
  if (!parsed) co_return error("URL error: " + parsed.error());
  const detail::ParsedUrl& u = *parsed;
  if (deadline) s->arm(*deadline, s);

  auto endpoints = detail::literal_endpoint(u.host, u.port);
  if (!endpoints) {
    s->lookup = detail::start_lookup(u.host, u.port, system_lookup);
    auto found = co_await detail::take_lookup(s->lookup);
    s->lookup.reset();
    if (s->timed_out) co_return error("IO error: " + s->cause({}));
    if (!found) co_return error("IO error: " + found.error());
    endpoints = std::move(found).value();
  }
  auto [cec, ep] = co_await beast::get_lowest_layer(s->ws).async_connect(*endpoints, nothrow);
  if (cec) co_return error("IO error: " + s->cause(cec));

  // The upgrade request carries only what RFC 6455 asks for.
  s->ws.set_option(websocket::stream_base::decorator(
      [](websocket::request_type& req) { req.erase(http::field::user_agent); }));
  websocket::response_type response;
  auto [hec] = co_await s->ws.async_handshake(response, u.host_header, u.target, nothrow);
  s->watchdog.cancel();
  if (hec) {
    if (!s->timed_out && response.result_int() != 0 && response.result_int() != 101)
      co_return error("HTTP error: " + status_display(response.result_int()));
    co_return error("WebSocket protocol error: " + s->cause(hec));
  }
  co_return Result<void>();
}

awaitable<Result<void>> open_or_drop(std::shared_ptr<WebSocketClient::State> s, std::string url,
                                     std::optional<std::chrono::milliseconds> deadline) {
  auto opened = co_await open(s, std::move(url), deadline);
  if (!opened) s->drop();
  co_return opened;
}

// Reads one message, piece by piece: one over the limit is read to its end and
// dropped as it comes, so it never takes more than the limit and one piece.
awaitable<Item> read_message(WebSocketClient::State& s) {
  beast::flat_buffer buffer;
  std::uint64_t length = 0;
  bool kept = true;
  do {
    auto [ec, n] = co_await s.ws.async_read_some(buffer, read_piece, nothrow);
    s.deliver_ping({});
    if (ec == websocket::error::closed) co_return Item{Item::Kind::end, {}, {}};
    if (ec) {
      co_return Item{Item::Kind::failure, {},
                     ec == asio::error::eof ? "Connection reset without closing handshake" : s.cause(ec)};
    }
    length += n;
    if (kept && length > s.max_message) {
      kept = false;
      buffer = beast::flat_buffer();
    }
    if (!kept) buffer.consume(buffer.size());
  } while (!s.ws.is_message_done());
  Item item;
  if (!kept) {
    item.message.kind = WsMessage::Kind::too_large;
    item.message.length = length;
  } else {
    item.message.kind = s.ws.got_text() ? WsMessage::Kind::text : WsMessage::Kind::binary;
    item.message.payload = beast::buffers_to_string(buffer.data());
  }
  co_return item;
}

// Reads until the stream ends, handing every frame to next() in arrival order.
awaitable<void> read_loop(std::shared_ptr<WebSocketClient::State> s) {
  WebSocketClient::State* raw = s.get();
  // The Pong to a Ping is the next write that is not the caller's own.
  s->ws.next_layer().on_write = [raw](const beast::error_code& ec) {
    if (!raw->user_writing) raw->deliver_ping(ec);
  };
  s->ws.control_callback([raw](websocket::frame_type kind, beast::string_view payload) {
    raw->deliver_ping({});
    WsMessage m;
    m.payload = std::string(payload);
    if (kind == websocket::frame_type::ping) {
      raw->ping_waiting = std::string(payload);  // handed over once its Pong is written
      return;
    }
    if (kind == websocket::frame_type::pong) m.kind = WsMessage::Kind::pong;
    else {
      m.kind = WsMessage::Kind::close;
      m.payload.clear();
      const auto& reason = raw->ws.reason();
      if (reason.code != websocket::close_code::none)
        m.close = CloseFrame{static_cast<std::uint16_t>(reason.code), std::string(reason.reason.data(), reason.reason.size())};
    }
    raw->deliver(Item{Item::Kind::message, std::move(m), {}});
  });
  // The client enforces its own limit below, message by message, without ending the connection.
  s->ws.read_message_max(0);
  for (;;) {
    Item item = co_await read_message(*s);
    bool last = item.kind != Item::Kind::message;
    // Wait for room while others wait to be taken; a message alone always gets in.
    const std::size_t size = item.message.payload.size();
    bool closed = false;
    while (!closed && s->queued_bytes.load() > 0 && s->queued_bytes.load() + size > kInboxBudget) {
      auto [rec] = co_await s->room.async_receive(nothrow);
      closed = static_cast<bool>(rec);
    }
    if (closed) break;
    s->queued_bytes += size;
    auto [sec] = co_await s->inbox.async_send(beast::error_code(), std::move(item), nothrow);
    if (sec || last) break;
  }
  s->ws.control_callback();
  s->ws.next_layer().on_write = nullptr;
}

awaitable<void> close_handshake(std::shared_ptr<WebSocketClient::State> s, websocket::close_reason reason) {
  co_await s->ws.async_close(reason, nothrow);
}

awaitable<Result<void>> write_frame(std::shared_ptr<WebSocketClient::State> s, WsMessage m) {
  beast::error_code ec;
  switch (m.kind) {
    case WsMessage::Kind::text:
    case WsMessage::Kind::binary:
      s->ws.text(m.kind == WsMessage::Kind::text);
      std::tie(ec, std::ignore) = co_await s->ws.async_write(asio::buffer(m.payload), nothrow);
      break;
    case WsMessage::Kind::ping:
    case WsMessage::Kind::pong: {
      if (m.payload.size() > websocket::ping_data::static_capacity)
        co_return error("control frame payload longer than 125 bytes");
      websocket::ping_data data(m.payload.data(), m.payload.size());
      if (m.kind == WsMessage::Kind::ping) std::tie(ec) = co_await s->ws.async_ping(data, nothrow);
      else std::tie(ec) = co_await s->ws.async_pong(data, nothrow);
      break;
    }
    case WsMessage::Kind::close: {
      // Starts the closing handshake without waiting for it: the frame goes out
      // at once and the reader reports the peer's answer.
      websocket::close_reason reason;
      if (m.close) {
        if (m.close->reason.size() > websocket::reason_string::static_capacity)
          co_return error("close reason longer than 123 bytes");
        reason.code = m.close->code;
        reason.reason.assign(m.close->reason.data(), m.close->reason.size());
      }
      asio::co_spawn(s->strand, close_handshake(s, reason), asio::detached);
      co_return Result<void>();
    }
  }
  if (ec) co_return error(s->cause(ec));
  co_return Result<void>();
}

awaitable<Result<void>> write(std::shared_ptr<WebSocketClient::State> s, WsMessage m) {
  s->user_writing = true;
  auto written = co_await write_frame(s, std::move(m));
  s->user_writing = false;
  co_return written;
}

awaitable<void> shut(std::shared_ptr<WebSocketClient::State> s, std::optional<CloseFrame> frame,
                     std::chrono::milliseconds linger) {
  websocket::close_reason reason;
  if (frame) {
    reason.code = frame->code;
    reason.reason.assign(frame->reason.data(), std::min(frame->reason.size(), websocket::reason_string::static_capacity));
  }
  if (s->ws.is_open()) {
    s->arm(linger, s);
    co_await s->ws.async_close(reason, nothrow);
    s->watchdog.cancel();
  }
  s->drop();
}

}  // namespace

WebSocketClient::WebSocketClient(std::shared_ptr<State> state) : state_(std::move(state)) {}
WebSocketClient::WebSocketClient(WebSocketClient&&) noexcept = default;
WebSocketClient& WebSocketClient::operator=(WebSocketClient&& other) noexcept {
  if (this != &other) {
    WebSocketClient dropped(std::move(*this));
    state_ = std::move(other.state_);
    ended_ = other.ended_;
  }
  return *this;
}

WebSocketClient::~WebSocketClient() {
  if (!state_) return;
  auto strand = state_->strand;
  asio::post(strand, [s = std::move(state_)] {
    s->watchdog.cancel();
    s->inbox.close();
    s->room.close();
    s->drop();
  });
}

awaitable<Result<WebSocketClient>> WebSocketClient::connect(std::string url,
                                                            std::optional<std::chrono::milliseconds> deadline,
                                                            std::size_t max_message) {
  auto s = std::make_shared<State>(co_await asio::this_coro::executor, max_message);
  auto opened = co_await detail::run_on(s->strand, open_or_drop(s, std::move(url), deadline));
  if (!opened) co_return error(opened.error());
  asio::co_spawn(s->strand, read_loop(s), asio::detached);
  co_return WebSocketClient(std::move(s));
}

awaitable<Result<std::optional<WsMessage>>> WebSocketClient::next() {
  if (ended_) co_return std::optional<WsMessage>();
  auto [ec, item] = co_await state_->inbox.async_receive(nothrow);
  // Cancelled by the caller: the inbox reports that as channel_cancelled; the stream goes on.
  if (ec == asio::error::operation_aborted || ec == asio::experimental::error::channel_cancelled) {
    co_return error("operation cancelled");
  }
  if (ec) {
    ended_ = true;
    co_return std::optional<WsMessage>();
  }
  state_->taken(item);
  switch (item.kind) {
    case Item::Kind::message:
      co_return std::optional<WsMessage>(std::move(item.message));
    case Item::Kind::end:
      ended_ = true;
      co_return std::optional<WsMessage>();
    case Item::Kind::failure:
      ended_ = true;
      co_return error(std::move(item.error));
  }
  co_return std::optional<WsMessage>();
}

awaitable<Result<void>> WebSocketClient::send(WsMessage message) {
  co_return co_await detail::run_on(state_->strand, write(state_, std::move(message)));
}

awaitable<void> WebSocketClient::close(std::optional<CloseFrame> frame, std::chrono::milliseconds linger) {
  co_await asio::co_spawn(state_->strand, shut(state_, std::move(frame), linger), use_awaitable);
}

awaitable<ReadEnd> read_until_over(WebSocketClient& socket, std::function<void(const WsMessage&)> on_message) {
  for (;;) {
    auto item = co_await socket.next();
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) co_return ReadEnd{ReadEnd::Kind::stopped, {}, {}};
    if (!item) co_return ReadEnd{ReadEnd::Kind::failed, item.error(), {}};
    if (!*item) co_return ReadEnd{ReadEnd::Kind::ended, {}, {}};
    if ((*item)->kind == WsMessage::Kind::close) co_return ReadEnd{ReadEnd::Kind::closed, {}, std::move((*item)->close)};
    on_message(**item);
  }
}

}  // namespace korvo::net
