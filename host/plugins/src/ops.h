#pragma once
// The commands' decisions apart from the IPC plumbing, for the plug-ins and
// their tests.

#include <string>

#include "host/acl/grants.h"
#include "korvo/net/http.h"
#include "korvo/result.h"

namespace host::plugins::detail {

// The opener: the scope first ("Not allowed to open url {url}"), then the
// desktop's default handler.
korvo::Result<void> open_url(const acl::Scope& scope, const std::string& url);

// A page's {method, url, headers, data} as a request, once the URL is in the
// HTTP scope; an empty scope admits no URL.
korvo::Result<korvo::net::HttpRequest> prepare_http_request(const nlohmann::json& config, const acl::Scope& scope);

// One notification through libnotify; the error is its own text.
korvo::Result<void> show_notification(const std::string& app_name, const std::string& title, const std::string& body);

}  // namespace host::plugins::detail
