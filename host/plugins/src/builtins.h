#pragma once
// The host's built-in commands: window queries and actions, webview and
// application information; and the page scripts that come with them.

#include <string_view>
#include <vector>

#include "common.h"

namespace host::plugins::detail {

void add_builtin_commands(const App& app, CommandTable& table);
std::vector<std::string_view> builtin_page_scripts();

// Page scripts, compiled in from host/js/plugins.
std::string_view drag_region_js();
std::string_view channels_js();
std::string_view open_links_js();

// A size or position argument: {width, height} / {x, y}, optionally with
// "type": "Logical" | "Physical", or wrapped as {"Logical": {...}} /
// {"Physical": {...}}; physical values are divided by `scale`.
struct Pair {
  double a = 0, b = 0;
};
korvo::Result<Pair> logical_pair(const nlohmann::json& value, const char* first, const char* second, double scale);

}  // namespace host::plugins::detail
