#pragma once
// The commands' decisions apart from the IPC plumbing, for the plug-ins and
// their tests.

#include <string>

#include "host/acl/grants.h"
#include "korvo/net/http.h"
#include "korvo/net/websocket.h"
#include "korvo/result.h"

namespace host::plugins::detail {

// The opener: the scope first ("Not allowed to open url {url}"), then the
// desktop's default handler.
korvo::Result<void> open_url(const acl::FeatureScope& scope, const std::string& url);

// A page's {method, url, headers, data} as a request, once the URL is in the
// HTTP scope; an empty scope admits no URL.
korvo::Result<korvo::net::HttpRequest> prepare_http_request(const nlohmann::json& config,
                                                            const acl::FeatureScope& scope);

// One notification through libnotify; the error is its own text.
korvo::Result<void> show_notification(const std::string& app_name, const std::string& title, const std::string& body);

// WebSocket messages as pages send and receive them: {type: "Text" | "Binary" |
// "Ping" | "Pong" | "Close", data}; bytes as lists of numbers, a close as
// {code, reason} or null.
korvo::Result<korvo::net::WsMessage> ws_message_from_page(const nlohmann::json& m);
nlohmann::json ws_message_to_page(const korvo::net::WsMessage& m);
// "__CHANNEL__:<id>" -> the id as the page wrote it: a number when it is one.
korvo::Result<nlohmann::json> channel_id(const nlohmann::json& j);

}  // namespace host::plugins::detail
