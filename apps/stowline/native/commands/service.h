#pragma once
// What the service commands share: finding the service, sending a request and turning each
// step's failure into the command's text, reading replies in their three forms, the time
// limits the commands set, and the renderings their trace lines use.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "host/runtime.h"
#include "korvo/json/codec.h"
#include "korvo/json/debug.h"
#include "korvo/net/http.h"
#include "korvo/net/percent.h"
#include "korvo/result.h"

namespace stowline {

using korvo::net::HttpClient;
using korvo::net::HttpRequest;
using korvo::net::HttpResponse;
using korvo::net::Method;
using Duration = std::chrono::steady_clock::duration;

// The waits and time limits of the commands. Production uses the defaults; tests shorten them.
struct ServiceTimings {
  Duration reset_step = std::chrono::seconds(2);              // sdk_reset: 60 -> 80 -> 100
  Duration repository_resolve = std::chrono::seconds(5);      // install_update, per host
  Duration repository_probe = std::chrono::seconds(10);       // validate_repository_config
  Duration apply_reset = std::chrono::seconds(30);            // apply_repository_url
  Duration apply_init = std::chrono::seconds(300);
  Duration apply_package_lists = std::chrono::seconds(120);
  Duration apply_pause = std::chrono::milliseconds(500);
};

// A request to send. (Requests are built by this function rather than braced in place:
// g++ 12 destroys a braced HttpRequest inside a co_await expression twice.)
HttpRequest request(Method method, std::string url,
                    std::optional<nlohmann::json> body = std::nullopt,
                    std::optional<Duration> limit = std::nullopt);

// Reads the port afresh and builds the base URL, "http://127.0.0.1:{port}/api/v1"; on
// failure the port reader's text, unchanged.
korvo::Result<std::string> find_service();

// "{text}: {cause}"
std::string with_cause(std::string_view text, std::string_view cause);

// Sends `request`; when it cannot be sent or no answer comes (its time limit included),
// fails with "{failed_text}: {client description}".
host::Task<korvo::Result<HttpResponse>> send_request(HttpClient& client, HttpRequest request,
                                                     std::string_view failed_text);

// Reads the body as one JSON value; fails with "{parse_text}: {client description}".
host::Task<korvo::Result<nlohmann::json>> read_json(HttpResponse& response,
                                                    std::string_view parse_text);

// send_request then read_json, whatever the status.
host::Task<korvo::Result<nlohmann::json>> fetch_json(HttpClient& client, HttpRequest request,
                                                     std::string_view failed_text,
                                                     std::string_view parse_text);

// The body decoded as text, or `unreadable` when it cannot be read.
host::Task<std::string> read_text_or(HttpResponse& response, std::string_view unreadable);

// Reads the body as a typed value by the record rules; fails with
// "{parse_text}: error decoding response body: {cause}", whether the body could not be
// read whole or its text is not the record.
template <class T>
host::Task<korvo::Result<T>> read_typed(HttpResponse& response, std::string_view parse_text) {
  auto value = co_await response.record<T>();
  if (!value) co_return korvo::error(with_cause(parse_text, value.error()));
  co_return std::move(value).value();
}

// The text of the string member `key` of an object, or nullptr.
const std::string* string_member(const nlohmann::json& value, std::string_view key);

// A record or list written by the record codec, as a command's answer.
template <class T>
host::RawJson record_answer(const T& value) {
  return host::RawJson{korvo::json::to_text(value)};
}

}  // namespace stowline
