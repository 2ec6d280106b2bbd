// The HTTP plug-in: requests the host performs for a page, admitted only for
// URLs inside the HTTP scope (an empty scope admits none). A request is
// prepared (fetch), sent (fetch_send, answering status and headers) and its
// body read in chunks (fetch_read_body); each step names its resource id.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <map>
#include <mutex>
#include <variant>

#include "common.h"
#include "host/acl/scope.h"
#include "host/args.h"
#include "host/plugins/plugins.h"
#include "korvo/json/parse.h"
#include "korvo/net/http.h"
#include "ops.h"

namespace host::plugins {

namespace {

using json = nlohmann::json;
namespace net = korvo::net;

constexpr std::size_t kChunk = 64 * 1024;

// A received body kept whole in memory; `read` counts the bytes already handed out.
struct Body {
  std::string bytes;
  std::size_t read = 0;
};

// Prepared requests and received bodies by resource id.
class Resources {
 public:
  // Requests and bodies share one id counter that starts at 1 and only grows, so the first fetch
  // gets 1 and its body later gets a fresh id.
  std::uint64_t add(std::variant<net::HttpRequest, Body> r) {
    std::lock_guard lock(mu_);
    items_.emplace(next_, std::move(r));
    return next_++;
  }
  // Removes the request, so a second fetch_send with the same id fails; an id that names a body
  // also yields nothing.
  std::optional<net::HttpRequest> take_request(std::uint64_t rid) {
    std::lock_guard lock(mu_);
    auto it = items_.find(rid);
    if (it == items_.end() || !std::holds_alternative<net::HttpRequest>(it->second)) return std::nullopt;
    auto r = std::move(std::get<net::HttpRequest>(it->second));
    items_.erase(it);
    return r;
  }
  // The next chunk; empty at the end, when the body is dropped.
  std::optional<std::string> next_chunk(std::uint64_t rid) {
    std::lock_guard lock(mu_);
    auto it = items_.find(rid);
    if (it == items_.end() || !std::holds_alternative<Body>(it->second)) return std::nullopt;
    auto& b = std::get<Body>(it->second);
    // For a 150 KiB body the calls give 64 KiB, 64 KiB and 22 KiB; the fourth gets an empty chunk,
    // since substr at the end returns empty, and erases the body, so a fifth call fails.
    std::string chunk = b.bytes.substr(b.read, kChunk);
    b.read += chunk.size();
    if (chunk.empty()) items_.erase(it);
    return chunk;
  }
  // True only if an item with that id existed.
  bool drop(std::uint64_t rid) {
    std::lock_guard lock(mu_);
    return items_.erase(rid) > 0;
  }

 private:
  std::mutex mu_;
  std::uint64_t next_ = 1;
  std::map<std::uint64_t, std::variant<net::HttpRequest, Body>> items_;
};

korvo::Result<std::uint64_t> rid_of(const json& j) {
  // Only non-negative integers pass; -1, 1.5 or "1" are rejected.
  if (!j.is_number_unsigned()) return korvo::error("invalid type: expected a resource id");
  return j.get<std::uint64_t>();
}

korvo::Result<net::Method> method_of(const std::string& m) {
  static const std::pair<const char*, net::Method> known[] = {{"GET", net::Method::get},
                                                              {"HEAD", net::Method::head},
                                                              {"POST", net::Method::post},
                                                              {"PUT", net::Method::put},
                                                              {"DELETE", net::Method::del}};
  // Matching is exact and case-sensitive: "get" or PATCH is refused.
  for (const auto& [name, method] : known)
    if (m == name) return method;
  return korvo::error("the method " + m + " is not supported by this host");
}

}  // namespace

korvo::Result<net::HttpRequest> detail::prepare_http_request(const json& config, const acl::FeatureScope& scope) {
  if (!config.is_object() || !config.contains("url") || !config["url"].is_string())
    return korvo::error("expected {method, url, headers, data}");
  net::HttpRequest r;
  r.url = config["url"].get<std::string>();
  // The URL is checked against the scope before anything else is read, so an out-of-scope URL
  // fails even with a bad method.
  if (auto admitted = acl::UrlScope(scope).check(r.url); !admitted) return korvo::error(admitted.error());
  // A missing method means GET.
  auto method = method_of(config.value("method", std::string("GET")));
  if (!method) return korvo::error(method.error());
  r.method = *method;
  // The client sends JSON bodies only.
  if (auto data = config.find("data"); data != config.end() && !data->is_null()) {
    // The data arrives as a byte list and must parse as JSON; plain text or form bytes are
    // rejected.
    auto bytes = byte_list(*data);
    if (!bytes) return korvo::error("`data`: " + bytes.error());
    auto body = korvo::json::parse(*bytes);
    if (!body) return korvo::error("request bodies other than JSON are not supported by this host");
    r.body = std::move(*body);
  }
  // Only a non-negative integer of milliseconds sets the timeout; any other value is ignored
  // without error.
  if (auto t = config.find("connectTimeout"); t != config.end() && t->is_number_unsigned())
    r.timeout = std::chrono::milliseconds(t->get<std::uint64_t>());
  return r;
}

namespace {

host::Task<void> send(Invocation inv, net::HttpRequest request, std::shared_ptr<Resources> resources) {
  net::HttpClient client;
  // Both the response and its whole body are awaited before the page hears anything; a failure at
  // either step rejects the call and stores nothing.
  auto response = co_await client.send(request);
  if (!response) co_return inv.reject(response.error());
  auto body = co_await response->bytes();
  if (!body) co_return inv.reject(body.error());
  json headers = json::array();
  // Headers go out as a list of [name, value] pairs.
  for (const auto& [k, v] : response->headers()) headers.push_back({k, v});
  std::string status = response->status_display();
  // statusText is the display after the first space: "404 Not Found" gives "Not Found", and a
  // display with no space gives an empty text.
  auto space = status.find(' ');
  json head = {{"status", response->status()},
               {"statusText", space == std::string::npos ? "" : status.substr(space + 1)},
               {"url", response->url()},
               {"headers", std::move(headers)},
               {"rid", resources->add(Body{std::move(*body), 0})}};
  inv.resolve(std::move(head));
}

}  // namespace

Plugin http() {
  using namespace detail;
  return Plugin{"http", [](App& app) -> korvo::Result<void> {
                  // One registry per registration, shared by every http command and by running
                  // sends, which keep it alive through their copy of the pointer.
                  auto resources = std::make_shared<Resources>();
                  add_command(app, acl::command_key("http", "fetch"), [resources](Invocation inv) {
                    auto config = required_arg<const json*>(inv, "clientConfig", json_in_place);
                    if (!config) return inv.reject(config.error());
                    auto request = prepare_http_request(**config, scope_of(inv));
                    if (!request) return inv.reject(request.error());
                    // The page receives only the id; nothing is sent until fetch_send.
                    inv.resolve(resources->add(std::move(*request)));
                  });
                  add_command(app, acl::command_key("http", "fetch_send"), [resources](Invocation inv) {
                    auto rid = required_arg<std::uint64_t>(inv, "rid", rid_of);
                    if (!rid) return inv.reject(rid.error());
                    auto request = resources->take_request(*rid);
                    if (!request) return inv.reject("no request with id " + std::to_string(*rid));
                    auto& runtime = inv.app().runtime();
                    // The coroutine owns the invocation and answers it when the response arrives.
                    runtime.spawn(send(std::move(inv), std::move(*request), resources));
                  });
                  add_command(app, acl::command_key("http", "fetch_read_body"), [resources](Invocation inv) {
                    auto rid = required_arg<std::uint64_t>(inv, "rid", rid_of);
                    if (!rid) return inv.reject(rid.error());
                    auto chunk = resources->next_chunk(*rid);
                    if (!chunk) return inv.reject("no response body with id " + std::to_string(*rid));
                    // An empty byte list tells the page the body is finished.
                    inv.resolve(to_byte_list(*chunk));
                  });
                  // Both cancel commands share one handler that drops whichever item has the id.
                  for (const char* name : {"fetch_cancel", "fetch_cancel_body"}) {
                    add_command(app, acl::command_key("http", name), [resources](Invocation inv) {
                      auto rid = required_arg<std::uint64_t>(inv, "rid", rid_of);
                      if (!rid) return inv.reject(rid.error());
                      resources->drop(*rid);
                      // Resolves null even when nothing had that id, since drop's result is
                      // ignored.
                      inv.resolve(nullptr);
                    });
                  }
                  return {};
                }};
}

}  // namespace host::plugins
