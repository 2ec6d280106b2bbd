#pragma once
// Window settings from the options object a page passes when it creates a
// window; every option it leaves out keeps the host default.

#include <nlohmann/json.hpp>

#include "host/context.h"
#include "korvo/result.h"

namespace host::detail {

korvo::Result<WindowSettings> window_settings_from_options(const nlohmann::json& options);

// Labels: non-empty; letters, digits, "-", "/", ":" and "_".
bool valid_label(std::string_view label);

// The address a window opens for its configured url: an application path below
// `origin` ("index.html", the index page, is the root address "/"), or a full
// address, which must be one of the program's own pages.
korvo::Result<std::string> window_address(const std::string& origin, const std::string& url);

}  // namespace host::detail
