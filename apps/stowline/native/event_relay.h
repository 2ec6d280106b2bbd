#pragma once
// The client of the SDK service's event socket. At start-up run_event_socket reads the
// connection record, opens the socket once, registers a channel for outgoing messages in
// the ConnectionRegistry and hands the connection to pump_event_socket, which turns
// every text message into "progress" or "server-log" for all windows. Nothing is retried:
// once the connection fails or ends, the program runs on without service events.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "host/runtime.h"
#include "korvo/net/websocket.h"
#include "korvo/service/files.h"
#include "korvo/result.h"
#include "model/discovery.h"
#include "ui_output.h"

namespace stowline {

// ---- the channel of outgoing messages ---------------------------------------------------
// Unbounded: sending never waits. The receiving end learns when no sender is left.

namespace detail {
struct ChannelState;
}  // namespace detail

class MessageSender {
 public:
  MessageSender(const MessageSender& other);
  MessageSender& operator=(const MessageSender& other);
  ~MessageSender();
  // Queues `message` for the connection; false when the receiving end is gone.
  bool send(korvo::net::WsMessage message) const;

 private:
  friend struct Channel;
  explicit MessageSender(std::shared_ptr<detail::ChannelState> state);
  std::shared_ptr<detail::ChannelState> state_;
};

class MessageReceiver {
 public:
  MessageReceiver(MessageReceiver&&) noexcept = default;
  MessageReceiver& operator=(MessageReceiver&&) noexcept = default;
  ~MessageReceiver();
  // The next queued message, without waiting. `closed` tells, when there is none, that no
  // sender is left.
  std::optional<korvo::net::WsMessage> try_receive(bool& closed);
  // Completes when try_receive has something to tell: a message, or that no sender is
  // left. Takes nothing off the queue, so cancelling it loses nothing.
  host::Task<void> ready();

 private:
  friend struct Channel;
  explicit MessageReceiver(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::ChannelState> state_;
};

struct Channel {
  MessageSender sender;
  MessageReceiver receiver;
  // A channel whose receiving end waits on `executor`.
  static Channel make(boost::asio::any_io_executor executor);
};

// ---- the registry -----------------------------------------------------------------------

// The host's managed state for the event socket: the application (to emit UI events) and
// a table from client name to the sender of its outgoing channel, behind an asynchronous
// mutex. Copies share one table.
class ConnectionRegistry {
 public:
  explicit ConnectionRegistry(UiHandle app);

  const UiHandle& app() const { return app_; }
  // Inserts `sender` under `client`, replacing (and dropping) an earlier one.
  host::Task<void> insert(std::string client, MessageSender sender) const;
  // The sender registered under `client`, if any.
  host::Task<std::optional<MessageSender>> sender(std::string client) const;

 private:
  struct Table;
  UiHandle app_;
  std::shared_ptr<Table> table_;
};

// ---- the client -------------------------------------------------------------------------

// The only client name in use.
inline constexpr std::string_view kEventClientName = "stowline";

// Where the connection record comes from: read_conn_config in the program.
using ConnConfigSource = std::function<korvo::Result<ConnConfig>()>;

// Connects once and spawns the pump on the same executor. Prints its progress on
// standard output and its failure on standard error; never retries.
host::Task<void> run_event_socket(ConnectionRegistry registry);
host::Task<void> run_event_socket(ConnectionRegistry registry, ConnConfigSource read_config);

// Relays the connection's messages to the windows and sends what the channel brings,
// until the connection or the channel ends. Owns everything it is given.
host::Task<void> pump_event_socket(UiHandle app, korvo::net::WebSocketClient socket, MessageReceiver outgoing);

// "ws://127.0.0.1:{port}/events?token={token}", the token percent-encoded as a query
// value, and the same URL as it is printed, the token's value written as "***".
using korvo::service::events_url;
using korvo::service::printable_events_url;

}  // namespace stowline
