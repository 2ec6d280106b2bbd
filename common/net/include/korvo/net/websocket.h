#pragma once
// RFC 6455 WebSocket client for the SDK service's event socket.
//
//   auto ws = co_await WebSocketClient::connect(url, std::chrono::seconds(5));
//   for (;;) {
//     auto item = co_await ws->next();
//     if (!item) { /* read error: item.error() */ break; }
//     if (!*item) { /* end of stream */ break; }
//     switch ((*item)->kind) { ... }
//   }
//   co_await ws->close();
//
// or, for a reader that only handles what arrives, read_until_over() below.
//
// Pings are answered by the client itself, with exactly one Pong carrying the
// Ping's payload; `next()` still reports each Ping once its Pong is written, with
// `pong_error` when that write failed (do not send a Pong of your own in reply). A Close frame from the peer is answered
// and reported, and the next `next()` reports the end of the stream.
//
// With g++ 12, pass send() a named WsMessage, not a braced temporary inside the
// co_await expression (that compiler destroys such temporaries twice).
//
// Error texts never contain the URL (its query may carry a token).
//
// Bounds: a text or binary message longer than the connection's message limit
// (kMaxMessageBytes unless connect() is given another) is read to its end and
// dropped as it arrives, never held whole; next() reports it as Kind::too_large
// with its length. Messages that have arrived and wait for next() hold at most
// kInboxBudget bytes (and at least one message): past it the client stops
// reading the socket until next() takes one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "korvo/result.h"

namespace korvo::net {

// The default message limit. The SDK service's event frames are progress records and
// log lines of a few hundred bytes.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{1} << 20;
// Payload bytes that may wait between the socket and next().
inline constexpr std::size_t kInboxBudget = std::size_t{4} << 20;

struct CloseFrame {
  std::uint16_t code = 0;  // 0: the frame carries no status code
  std::string reason;
};

struct WsMessage {
  enum class Kind { text, binary, ping, pong, close, too_large };
  Kind kind = Kind::text;
  std::string payload;              // text, binary or control payload; empty for too_large
  std::optional<CloseFrame> close;  // for Kind::close: the code and reason, none when empty
  std::optional<std::string> pong_error;  // for Kind::ping: why its Pong could not be sent
  std::uint64_t length = 0;               // for Kind::too_large: the dropped message's length in bytes
};

class WebSocketClient {
 public:
  // Opens "ws://host:port/path?query": resolve, TCP connect and the opening
  // handshake, all within `deadline` when one is given. Adds no header of its own.
  // `max_message`: the message limit (see Bounds above).
  static boost::asio::awaitable<Result<WebSocketClient>> connect(
      std::string url, std::optional<std::chrono::milliseconds> deadline = std::nullopt,
      std::size_t max_message = kMaxMessageBytes);

  WebSocketClient(WebSocketClient&&) noexcept;
  WebSocketClient& operator=(WebSocketClient&&) noexcept;
  ~WebSocketClient();  // drops the connection without a Close frame

  // The next incoming frame; nullopt at the end of the stream (after a Close
  // handshake); an error when the connection fails or is dropped without one.
  // Cancelling a pending next() loses nothing.
  boost::asio::awaitable<Result<std::optional<WsMessage>>> next();

  // Sends one message or control frame and waits until it is written. A Close
  // sent this way does not wait for the peer's answer; use close() for that.
  // One send at a time.
  boost::asio::awaitable<Result<void>> send(WsMessage message);

  // Sends a Close frame (no status code unless `frame` gives one), waits up to
  // `linger` for the peer's Close, then drops the connection. Never fails.
  boost::asio::awaitable<void> close(std::optional<CloseFrame> frame = std::nullopt,
                                     std::chrono::milliseconds linger = std::chrono::seconds(1));

  struct State;

 private:
  explicit WebSocketClient(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
  bool ended_ = false;
};

// How the reading of a connection ended (read_until_over).
struct ReadEnd {
  enum class Kind {
    failed,   // a read error, or the connection dropped without a Close handshake
    ended,    // the end of the stream
    closed,   // a Close frame from the peer, already answered
    stopped,  // the reading was cancelled
  };
  Kind kind = Kind::ended;
  std::string error;                // failed: the error text
  std::optional<CloseFrame> close;  // closed: the frame's code and reason, none when empty
};

// Reads `socket` until the connection is over, handing every message before that
// (pings already answered, see above) to `on_message` in arrival order. Cancel it to
// stop reading, for instance by racing it with a stop signal in `||`: it then ends
// as stopped, and the connection loses nothing.
boost::asio::awaitable<ReadEnd> read_until_over(WebSocketClient& socket,
                                                std::function<void(const WsMessage&)> on_message);

}  // namespace korvo::net
