#pragma once
// Window settings from the options object a page passes when it creates a
// window; every option it leaves out keeps the host default.

#include <nlohmann/json.hpp>

#include "host/context.h"
#include "korvo/result.h"

namespace host::detail {

korvo::Result<WindowConfig> window_config_from_options(const nlohmann::json& options);

// Labels: non-empty; letters, digits, "-", "/", ":" and "_".
bool valid_label(std::string_view label);

}  // namespace host::detail
