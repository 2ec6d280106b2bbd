#pragma once
// The one connection to the SDK service's event socket. Nothing that arrives is used:
// Pings are answered (by the WebSocket client itself), everything else is dropped.
//
// Copies of a WebSocketManager share one connection. Connecting, closing and
// reconnecting run one at a time, in arrival order; each is bounded by its deadline,
// also while it waits for its turn. A connection's reader ends when the server ends
// the stream, on a read error, or when a close or a newer connection stops it; a
// reader that ends on its own clears only its own connection, never a newer one.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "host/runtime.h"
#include "korvo/result.h"

namespace sigilbox {

class WebSocketManager {
 public:
  using Clock = std::chrono::steady_clock;

  WebSocketManager();

  // Opens a connection to `url` and starts its reader; a connection already open is
  // closed first. "WebSocket connection failed: {}" when the handshake fails; the
  // manager is then left as it was.
  host::Task<korvo::Result<void>> ws_connect(std::string url, Clock::time_point deadline);

  // Stops the reader and closes the connection with one Close frame (no status code),
  // all of it by `deadline`. Nothing happens without a connection.
  host::Task<void> ws_close_with_timeout(Clock::time_point deadline);

  // Closes, then connects to the URL that `url` gives when this reconnect's turn comes
  // (so that of two reconnects the later one uses the newest settings); when `url`
  // fails, its error and the connection is left alone. "WebSocket reconnect timed
  // out" when the deadline passes first.
  using UrlSource = std::function<korvo::Result<std::string>()>;
  host::Task<korvo::Result<void>> ws_reconnect(UrlSource url, Clock::time_point deadline);

  // Whether a connection is open (for tests).
  host::Task<bool> connected() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// At start-up: one attempt with the stored settings; no retry.
host::Task<void> ws_startup_task(WebSocketManager manager);

// The command retry_connection: re-reads the settings (the HTTP commands use the new
// port from now on), then reconnects within 5 seconds.
host::Task<korvo::Result<void>> retry_connection(WebSocketManager manager);

inline constexpr std::chrono::seconds kStartupConnectLimit{5};
inline constexpr std::chrono::seconds kReconnectLimit{5};
inline constexpr std::chrono::seconds kCloseAtExitLimit{3};

}  // namespace sigilbox
