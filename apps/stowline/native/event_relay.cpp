/*
 * Carries outgoing messages to the event socket and relays the socket's incoming frames to the
 * windows. Outgoing messages go through one locked queue, shared by every sender copy and the
 * single receiver. Senders push under the mutex and then post a wake-up; the receiver's ready
 * waits for that wake-up, and try_receive drains the queue, reporting closure only once the queue
 * is empty and no sender is left. run_event_socket connects, stores a sender in the registry under
 * kEventClientName and spawns pump_event_socket with the receiver. There the incoming and outgoing
 * loops share one socket, and whichever ends first ends the other.
 */
#include "event_relay.h"

#include <deque>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "korvo/json/debug.h"
#include "model/service_event.h"

namespace stowline {

namespace asio = boost::asio;
using korvo::net::WsMessage;

// ---- channel ------------------------------------------------------------------------------

namespace detail {

// Shared through shared_ptr by every MessageSender copy and the one MessageReceiver; queue,
// senders and receiver_gone are touched only under mu, while wakeup is a thread-safe channel used
// outside the lock.
struct ChannelState {
  // Capacity one keeps a wake-up sent before the receiver starts waiting, so a message queued
  // between ready's check and its wait is still noticed.
  explicit ChannelState(asio::any_io_executor executor) : wakeup(executor, 1) {}

  // Wakes the receiver; a wake-up already pending is enough.
  void wake() { wakeup.try_send(boost::system::error_code{}); }

  std::mutex mu;
  std::deque<WsMessage> queue;
  // Count of live MessageSender objects; zero tells the receiver the channel is over.
  std::size_t senders = 0;
  // Set once the receiver is destroyed; from then on sends fail instead of queueing.
  bool receiver_gone = false;
  asio::experimental::concurrent_channel<void(boost::system::error_code)> wakeup;
};

}  // namespace detail

// Both the private constructor and the copy constructor run this, so senders counts exactly the
// live sender objects.
MessageSender::MessageSender(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {
  std::lock_guard lock(state_->mu);
  ++state_->senders;
}

MessageSender::MessageSender(const MessageSender& other) : MessageSender(other.state_) {}

// Copy-and-swap: the temporary leaves with the old state, so its destructor decrements the old
// channel's count and may wake that receiver.
MessageSender& MessageSender::operator=(const MessageSender& other) {
  if (this != &other) {
    MessageSender copy(other);
    std::swap(state_, copy.state_);
  }
  return *this;
}

MessageSender::~MessageSender() {
  bool last;
  {
    std::lock_guard lock(state_->mu);
    last = --state_->senders == 0;
  }
  // Only the last sender wakes the receiver, so ready returns and try_receive can report closed
  // once the queue is drained; the wake-up is sent after unlocking.
  if (last) state_->wake();
}

bool MessageSender::send(WsMessage message) const {
  {
    std::lock_guard lock(state_->mu);
    // Checked under the same lock the receiver's destructor takes, so nothing is queued after that
    // destructor has cleared the queue.
    if (state_->receiver_gone) return false;
    state_->queue.push_back(std::move(message));
  }
  // Woken after unlocking; one pending wake-up covers several queued messages, because ready
  // rechecks the queue itself.
  state_->wake();
  return true;
}

MessageReceiver::~MessageReceiver() {
  // A moved-from receiver has no state and must not mark the channel gone.
  if (!state_) return;
  std::lock_guard lock(state_->mu);
  state_->receiver_gone = true;
  state_->queue.clear();
}

std::optional<WsMessage> MessageReceiver::try_receive(bool& closed) {
  std::lock_guard lock(state_->mu);
  closed = false;
  // Queued messages come first: closed is reported only after the last one is taken, so nothing
  // sent before the last sender left is lost.
  if (!state_->queue.empty()) {
    WsMessage m = std::move(state_->queue.front());
    state_->queue.pop_front();
    return m;
  }
  closed = state_->senders == 0;
  return std::nullopt;
}

host::Task<void> MessageReceiver::ready() {
  for (;;) {
    {
      std::lock_guard lock(state_->mu);
      // Rechecked before every wait; a wake-up left over from messages already taken just causes
      // one more pass.
      if (!state_->queue.empty() || state_->senders == 0) co_return;
    }
    auto [ec] = co_await state_->wakeup.async_receive(asio::as_tuple(asio::use_awaitable));
    // A failed wait, such as a cancelled one, ends ready with nothing to report; the caller checks
    // its own cancellation state.
    if (ec) co_return;
  }
}

Channel Channel::make(asio::any_io_executor executor) {
  // One state for both ends; creating the sender sets the sender count to one.
  auto state = std::make_shared<detail::ChannelState>(executor);
  return Channel{MessageSender(state), MessageReceiver(state)};
}

// ---- registry -----------------------------------------------------------------------------

struct ConnectionRegistry::Table {
  host::AsyncMutex mutex;
  std::unordered_map<std::string, MessageSender> senders;
};

ConnectionRegistry::ConnectionRegistry(UiHandle app) : app_(std::move(app)), table_(std::make_shared<Table>()) {}

host::Task<void> ConnectionRegistry::insert(std::string client, MessageSender sender) const {
  // The coroutine holds its own reference to the table, so the table stays alive while it waits
  // for the mutex.
  auto table = table_;
  auto guard = co_await table->mutex.lock();
  // Replacing drops the earlier sender; if that was its channel's last, the channel's receiver
  // learns the channel is closed.
  table->senders.insert_or_assign(std::move(client), std::move(sender));
}

host::Task<std::optional<MessageSender>> ConnectionRegistry::sender(std::string client) const {
  auto table = table_;
  auto guard = co_await table->mutex.lock();
  auto it = table->senders.find(client);
  if (it == table->senders.end()) co_return std::nullopt;
  // Returns a copy, which counts as one more sender until it is destroyed.
  co_return it->second;
}

// ---- client -------------------------------------------------------------------------------

namespace {

constexpr std::string_view kConnectFailed = "Failed to connect to WebSocket server: ";

// The close frame in debug form; the reason is quoted and escaped, so the line stays one line.
std::string describe(const std::optional<korvo::net::CloseFrame>& frame) {
  // No close frame at all is printed as None.
  if (!frame) return "None";
  return "CloseFrame { code: " + std::to_string(frame->code) +
         ", reason: " + korvo::json::debug_quote(frame->reason) + " }";
}

// Relays one text message; the failure text when the host refused the event.
korvo::Result<void> handle_text(const UiHandle& app, const std::string& text) {
  auto event = relay_event_for_text(text);
  // A text that maps to no event is not an error and emits nothing.
  if (!event) return {};
  auto r = app.sink().emit(event->name, event->payload);
  if (!r) return korvo::error("Failed to emit " + event->name + " event: " + r.error());
  return {};
}

// What the pump does with one message while the connection lasts.
void on_message(const UiHandle& app, const WsMessage& m) {
  switch (m.kind) {
    case WsMessage::Kind::text:
      if (auto r = handle_text(app, m.payload); !r) error_line("Error handling message: " + r.error());
      return;
    case WsMessage::Kind::binary:
      trace_line("Received binary message: " + std::to_string(m.payload.size()) + " bytes");
      return;
    case WsMessage::Kind::ping:
      // The socket client has answered it with one pong of the same payload, or says why not.
      if (m.pong_error) error_line("Failed to send pong: " + *m.pong_error);
      return;
    case WsMessage::Kind::pong:
      trace_line("Pong received");
      return;
    case WsMessage::Kind::too_large:
      // The socket client read it to its end without keeping it; the connection stays.
      error_line("Error handling message: message of " + std::to_string(m.length) + " bytes dropped: longer than " +
                 std::to_string(korvo::net::kMaxMessageBytes) + " bytes");
      return;
    case WsMessage::Kind::close:  // ends the reading instead
      return;
  }
}

// Incoming: every frame, in arrival order, until the connection is over.
host::Task<void> relay_incoming(const UiHandle& app, korvo::net::WebSocketClient& socket) {
  using End = korvo::net::ReadEnd::Kind;
  // Each frame is handled inside the read loop, so a slow emit delays reading the next frame.
  auto end = co_await korvo::net::read_until_over(socket, [&app](const WsMessage& m) { on_message(app, m); });
  switch (end.kind) {
    case End::failed: error_line("WebSocket error: " + end.error); break;
    case End::ended: trace_line("WebSocket connection closed"); break;
    case End::closed: trace_line("WebSocket connection closed: " + describe(end.close)); break;
    case End::stopped: break;  // the outgoing side ended, and has said why
  }
}

// Outgoing: every queued message, until the channel ends or a send fails.
host::Task<void> send_outgoing(korvo::net::WebSocketClient& socket, MessageReceiver& outgoing) {
  for (;;) {
    bool closed = false;
    // Takes from the queue without waiting first; closed can only be set when the queue is empty.
    auto message = outgoing.try_receive(closed);
    if (closed) {
      trace_line("Message channel closed");
      co_return;
    }
    if (!message) {
      co_await outgoing.ready();
      // ready also returns when its wait fails, so cancellation is checked here before going back
      // to the queue.
      auto state = co_await asio::this_coro::cancellation_state;
      if (state.cancelled() != asio::cancellation_type::none) co_return;
      continue;
    }
    // One send at a time; a failure ends the outgoing side, and with it the incoming one.
    if (auto sent = co_await socket.send(std::move(*message)); !sent) {
      error_line("Failed to send message: " + sent.error());
      co_return;
    }
  }
}

}  // namespace

host::Task<void> pump_event_socket(UiHandle app, korvo::net::WebSocketClient socket, MessageReceiver outgoing) {
  // Both directions run side by side; when either one is over, so is the other.
  using namespace asio::experimental::awaitable_operators;
  // The || operator cancels whichever side is still running once the other completes; socket and
  // outgoing live in this frame, so both loops may hold references to them.
  co_await (relay_incoming(app, socket) || send_outgoing(socket, outgoing));
}

host::Task<void> run_event_socket(ConnectionRegistry registry, ConnConfigSource read_config) {
  // Read once; a missing or invalid record ends the client with one error line and no retry.
  auto config = read_config();
  if (!config) {
    error_line(std::string(kConnectFailed) + config.error());
    co_return;
  }
  // The printed URL masks the token; only connect gets the real one.
  trace_line("Connecting to WebSocket server: " + printable_events_url(config->port));
  auto socket = co_await korvo::net::WebSocketClient::connect(events_url(config->port, config->token));
  if (!socket) {
    error_line(std::string(kConnectFailed) + std::string(kConnectFailed) + socket.error());
    co_return;
  }
  auto executor = co_await asio::this_coro::executor;
  auto channel = Channel::make(executor);
  // The registry keeps this sender, so the channel stays open while the entry does; the receiver
  // moves on to the pump.
  co_await registry.insert(std::string(kEventClientName), std::move(channel.sender));
  // Detached: run_event_socket finishes at once while the pump runs on the same executor until the
  // connection ends.
  asio::co_spawn(executor,
                 pump_event_socket(registry.app(), std::move(socket).value(), std::move(channel.receiver)),
                 asio::detached);
  trace_line("WebSocket connection established");
  trace_line("Stowline WebSocket connection established");
}

host::Task<void> run_event_socket(ConnectionRegistry registry) {
  // The socket reader, with the profile folder from the password database.
  return run_event_socket(std::move(registry), [] { return read_conn_config(); });
}

}  // namespace stowline
