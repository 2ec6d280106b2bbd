#pragma once
// The one request a forwarding command makes: a new HTTP client per call, the port of
// the stored connection settings, no token or other credential, the body as compact
// JSON with its members in ascending byte order. The reply's status is not looked at:
// any reply whose body is one JSON value is the command's answer, byte for byte.

#include <chrono>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "korvo/net/http.h"

namespace sigilbox {

// Reads, deletes, imports and every other quick request.
inline constexpr std::chrono::milliseconds kServiceRequestLimit = std::chrono::seconds(60);
// The two generation requests, which may wait for a person in a browser.
inline constexpr std::chrono::milliseconds kGenerationRequestLimit = std::chrono::minutes(10);

struct ServiceRequest {
  korvo::net::Method method = korvo::net::Method::get;
  std::string_view path;               // below "/api/v1": "/getProfiles", ...
  std::optional<nlohmann::json> body;  // POST only
  std::string_view error_prefix;       // "Failed to fetch profiles: ", ...
  std::chrono::milliseconds limit = kServiceRequestLimit;
};

// Failures: the prefix and the client's text (nothing sent, no reply, or no reply
// within the limit), or "Failed to parse response: " and the client's text (a body
// that cannot be read or is not one JSON value).
CommandTask forward(ServiceRequest request);

}  // namespace sigilbox
