// The WebSocket plug-in: connections the host holds for a page. Incoming
// messages go to the page's channel as the event `host://channel`
// {id, message} aimed at the connecting window; the page script of this
// plug-in hands them to the channel's callback.
#include <map>
#include <mutex>

#include "builtins.h"
#include "common.h"
#include "host/args.h"
#include "host/plugins/plugins.h"
#include "korvo/net/websocket.h"
#include "ops.h"

namespace host::plugins {

namespace {

using json = nlohmann::json;
namespace net = korvo::net;

// Pages name their channels as this prefix followed by an id; channel_id strips the prefix.
constexpr std::string_view kChannelPrefix = "__CHANNEL__:";
constexpr std::string_view kChannelEvent = "host://channel";
// This value is converted to milliseconds when it is handed to WebSocketClient::connect.
constexpr auto kConnectTimeout = std::chrono::seconds(30);
// A page's connection may carry larger messages than the service's event socket;
// one over this ends the connection.
constexpr std::size_t kPageMessageLimit = std::size_t{16} << 20;

// A Connection is shared through shared_ptr by the Connections map, the relay task and every send
// task. It therefore stays alive while a task still uses it, even after it has been dropped from
// the map.
struct Connection {
  explicit Connection(net::WebSocketClient c) : client(std::move(c)) {}
  net::WebSocketClient client;
  // relay takes this lock before its final close, so that close never overlaps a send a page has
  // in progress.
  AsyncMutex sending;  // one send at a time
};

// Maps ids to live connections under mu_. next_ only grows, so within one plug-in instance an id
// is never handed out twice, even after it has been dropped.
class Connections {
 public:
  std::uint64_t add(std::shared_ptr<Connection> c) {
    std::lock_guard lock(mu_);
    items_.emplace(next_, std::move(c));
    // The current id is returned and then incremented: the first add gives 1 and the second gives
    // 2.
    return next_++;
  }
  std::shared_ptr<Connection> find(std::uint64_t id) {
    std::lock_guard lock(mu_);
    auto it = items_.find(id);
    // A copy of the shared_ptr is returned, so the caller keeps the connection alive even if a
    // concurrent drop removes it from the map.
    return it == items_.end() ? nullptr : it->second;
  }
  void drop(std::uint64_t id) {
    std::lock_guard lock(mu_);
    items_.erase(id);
  }

 private:
  std::mutex mu_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::shared_ptr<Connection>> items_;
};

}  // namespace

// For example, "__CHANNEL__:12" gives the number 12 and "__CHANNEL__:m3" gives the text "m3".
// Digit-only ids are kept below 16 digits, so stoull cannot overflow. Leading zeros are lost:
// "007" becomes 7. A bare prefix, or any input without it, is an error.
korvo::Result<json> detail::channel_id(const json& j) {
  if (!j.is_string() || !j.get<std::string>().starts_with(kChannelPrefix))
    return korvo::error("expected a channel");
  std::string id = j.get<std::string>().substr(kChannelPrefix.size());
  if (id.empty()) return korvo::error("expected a channel");
  if (id.find_first_not_of("0123456789") == std::string::npos && id.size() < 16) return json(std::stoull(id));
  return json(id);
}

json detail::ws_message_to_page(const net::WsMessage& m) {
  switch (m.kind) {
    case net::WsMessage::Kind::text: return {{"type", "Text"}, {"data", m.payload}};
    case net::WsMessage::Kind::binary:
    case net::WsMessage::Kind::ping:
    case net::WsMessage::Kind::pong: {
      const char* type = m.kind == net::WsMessage::Kind::binary ? "Binary" : m.kind == net::WsMessage::Kind::ping ? "Ping" : "Pong";
      // Binary, ping and pong payloads all go to the page as lists of byte values under their own
      // type name.
      return {{"type", type}, {"data", detail::to_byte_list(m.payload)}};
    }
    case net::WsMessage::Kind::close:
      if (!m.close) return {{"type", "Close"}, {"data", nullptr}};
      return {{"type", "Close"}, {"data", {{"code", m.close->code}, {"reason", m.close->reason}}}};
    case net::WsMessage::Kind::too_large: break;  // never handed to a page: relay() ends the connection
  }
  // Only too_large reaches this point, and it yields null.
  return nullptr;
}

korvo::Result<net::WsMessage> detail::ws_message_from_page(const json& m) {
  if (!m.is_object() || !m.contains("type") || !m["type"].is_string()) return korvo::error("expected {type, data}");
  const std::string type = m["type"].get<std::string>();
  // A missing "data" field reads as null, which only a Close message accepts.
  const json data = m.value("data", json(nullptr));
  net::WsMessage out;
  if (type == "Text") {
    if (!data.is_string()) return korvo::error("a Text message carries a text");
    out.kind = net::WsMessage::Kind::text;
    out.payload = data.get<std::string>();
  } else if (type == "Binary" || type == "Ping" || type == "Pong") {
    auto bytes = detail::byte_list(data);
    if (!bytes) return korvo::error(bytes.error());
    out.kind = type == "Binary" ? net::WsMessage::Kind::binary
               : type == "Ping" ? net::WsMessage::Kind::ping
                                : net::WsMessage::Kind::pong;
    out.payload = std::move(*bytes);
  } else if (type == "Close") {
    out.kind = net::WsMessage::Kind::close;
    // Close data that is not an object, such as null or a missing field, leaves close empty, so no
    // close frame is sent.
    if (data.is_object()) {
      net::CloseFrame f;
      if (data.contains("code")) {
        const json& code = data["code"];
        // For example, 70000 or -1 is refused. A "reason" that is not a string is ignored rather
        // than refused.
        if (!code.is_number_integer() || code.get<std::int64_t>() < 0 || code.get<std::int64_t>() > 0xFFFF)
          return korvo::error("a close code is a number from 0 to 65535");
        f.code = static_cast<std::uint16_t>(code.get<std::int64_t>());
      }
      if (data.contains("reason") && data["reason"].is_string()) f.reason = data["reason"].get<std::string>();
      out.close = f;
    }
  } else {
    return korvo::error("unknown message type " + type);
  }
  return out;
}

namespace {

// Relays every incoming message until the connection ends or its window is gone.
Task<void> relay(AppHandle app, std::string label, json channel, std::uint64_t id,
                 std::shared_ptr<Connection> conn, std::shared_ptr<Connections> all) {
  // The loop ends when next() fails or yields nothing, on a message over the limit, when the
  // window is gone, or when emitting fails. Pongs are never forwarded to the page.
  for (;;) {
    auto item = co_await conn->client.next();
    if (!item || !*item) break;
    if ((*item)->kind == net::WsMessage::Kind::pong) continue;
    if ((*item)->kind == net::WsMessage::Kind::too_large) break;  // as a message over the limit always has
    if (!app.get_window(label)) break;
    auto sent = app.emit_to(label, kChannelEvent, {{"id", channel}, {"message", detail::ws_message_to_page(**item)}});
    if (!sent) break;
  }
  // The id is dropped first so that no new send can find the connection. The sending lock then
  // makes any send already in flight finish before the close.
  all->drop(id);
  auto guard = co_await conn->sending.lock();
  co_await conn->client.close();
}

// On success the connection is registered and its relay is spawned, bound to the invoking window's
// label so incoming messages go only to that window. The page then receives the id.
Task<void> connect(Invocation inv, std::string url, json channel, std::shared_ptr<Connections> all) {
  auto client = co_await net::WebSocketClient::connect(
      url, std::chrono::duration_cast<std::chrono::milliseconds>(kConnectTimeout), kPageMessageLimit);
  if (!client) co_return inv.reject(client.error());
  auto conn = std::make_shared<Connection>(std::move(*client));
  const std::uint64_t id = all->add(conn);
  inv.app().runtime().spawn(relay(inv.app(), inv.window_label(), std::move(channel), id, conn, all));
  inv.resolve(id);
}

Task<void> send(Invocation inv, std::shared_ptr<Connection> conn, net::WsMessage message, std::uint64_t id,
                std::shared_ptr<Connections> all) {
  auto guard = co_await conn->sending.lock();
  // A Close from the page closes the connection with its optional frame and unregisters the id;
  // the outcome of the close is not checked.
  if (message.kind == net::WsMessage::Kind::close) {
    co_await conn->client.close(message.close);
    all->drop(id);
    co_return inv.resolve(nullptr);
  }
  auto r = co_await conn->client.send(message);
  // A failed send is rejected, but the connection stays registered.
  if (!r) co_return inv.reject(r.error());
  inv.resolve(nullptr);
}

korvo::Result<std::uint64_t> id_of(const json& j) {
  // Only unsigned JSON integers are accepted, so negative numbers, fractions and strings are
  // refused.
  if (!j.is_number_unsigned()) return korvo::error("invalid type: expected a connection id");
  return j.get<std::uint64_t>();
}

}  // namespace

Plugin websocket() {
  using namespace detail;
  return Plugin{"websocket", [](App& app) -> korvo::Result<void> {
                  // One registry per registration of the plug-in, shared by both commands and
                  // every task they spawn.
                  auto all = std::make_shared<Connections>();
                  app.add_page_script(std::string(channels_js()));
                  add_command(app, acl::command_key("websocket", "connect"), [all](Invocation inv) {
                    auto url = required_arg<std::string>(inv, "url", text);
                    if (!url) return inv.reject(url.error());
                    auto channel = required_arg<json>(inv, "onMessage", channel_id);
                    if (!channel) return inv.reject(channel.error());
                    auto& runtime = inv.app().runtime();
                    runtime.spawn(connect(std::move(inv), *url, *channel, all));
                  });
                  add_command(app, acl::command_key("websocket", "send"), [all](Invocation inv) {
                    auto id = required_arg<std::uint64_t>(inv, "id", id_of);
                    if (!id) return inv.reject(id.error());
                    auto message = required_arg<net::WsMessage>(inv, "message", ws_message_from_page);
                    if (!message) return inv.reject(message.error());
                    auto conn = all->find(*id);
                    // An id that is unknown or already dropped is rejected at once, without
                    // spawning anything.
                    if (!conn) return inv.reject("no connection with id " + std::to_string(*id));
                    auto& runtime = inv.app().runtime();
                    runtime.spawn(send(std::move(inv), conn, std::move(*message), *id, all));
                  });
                  return {};
                }};
}

}  // namespace host::plugins
