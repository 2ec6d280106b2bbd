/*
 * Turns the options object a page sends into WindowSettings, and checks window labels and the
 * address a window may open. A table pairs each JSON key with a pointer to a WindowSettings
 * member, and the pointer's type decides which JSON type read_option accepts.
 * window_settings_from_options reads the required label first, then walks the table, then handles
 * the two keys that need converting, and finally checks the size. A missing or null key keeps the
 * default, and the first bad value ends the read with its error.
 */
#include "options.h"

#include <variant>

namespace host::detail {

namespace {

using W = WindowSettings;
using Field = std::variant<std::string W::*, double W::*, bool W::*, std::optional<double> W::*,
                           std::optional<bool> W::*, std::optional<std::string> W::*>;

// One table row: the JSON key and the member it fills; the member's type must be one of the six in
// Field.
struct Option {
  const char* key;
  Field field;
};

// Keys are looked up in this order, so when several values are wrong, the first bad one in table
// order is the one reported; keys in the object that appear nowhere here are ignored.
const Option kOptions[] = {
    {"url", &W::url},
    {"title", &W::title},
    {"width", &W::width},
    {"height", &W::height},
    {"minWidth", &W::min_width},
    {"minHeight", &W::min_height},
    {"maxWidth", &W::max_width},
    {"maxHeight", &W::max_height},
    {"x", &W::x},
    {"y", &W::y},
    {"center", &W::center},
    {"visible", &W::visible},
    {"focus", &W::focus},
    {"focusable", &W::focusable},
    {"resizable", &W::resizable},
    {"maximizable", &W::maximizable},
    {"minimizable", &W::minimizable},
    {"closable", &W::closable},
    {"maximized", &W::maximized},
    {"fullscreen", &W::fullscreen},
    {"decorations", &W::decorations},
    {"transparent", &W::transparent},
    {"shadow", &W::shadow},
    {"alwaysOnTop", &W::always_on_top},
    {"alwaysOnBottom", &W::always_on_bottom},
    {"visibleOnAllWorkspaces", &W::visible_on_all_workspaces},
    {"skipTaskbar", &W::skip_taskbar},
    {"contentProtected", &W::content_protected},
    {"dragDropEnabled", &W::drag_drop_enabled},
    {"incognito", &W::incognito},
    {"zoomHotkeysEnabled", &W::zoom_hotkeys_enabled},
    {"browserExtensionsEnabled", &W::browser_extensions_enabled},
    {"useHttpsScheme", &W::use_https_scheme},
    {"allowLinkPreview", &W::allow_link_preview},
    {"theme", &W::theme},
    {"devtools", &W::devtools},
    {"backgroundThrottling", &W::background_throttling},
    {"userAgent", &W::user_agent},
    {"proxyUrl", &W::proxy_url},
    {"parent", &W::parent},
    {"preventOverflow", &W::prevent_overflow},
    {"dataDirectory", &W::data_directory},
    {"dataStoreIdentifier", &W::data_store_identifier},
    {"additionalBrowserArgs", &W::additional_browser_args},
    {"windowClassname", &W::window_classname},
};

std::string bad(const char* key, const char* expected) {
  return std::string("invalid window option `") + key + "`: expected " + expected;
}

// std::visit builds the lambda once for each Field alternative, and T, the member's type, picks
// one branch at compile time; an integer such as 800 passes is_number and is stored as 800.0.
korvo::Result<void> read_option(W& w, const char* key, const nlohmann::json& v, const Field& field) {
  return std::visit(
      [&](auto member) -> korvo::Result<void> {
        using T = std::remove_reference_t<decltype(w.*member)>;
        if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>) {
          if (!v.is_string()) return korvo::error(bad(key, "a string"));
          w.*member = v.get<std::string>();
        } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::optional<double>>) {
          if (!v.is_number()) return korvo::error(bad(key, "a number"));
          w.*member = v.get<double>();
        } else {
          // Both bool and std::optional<bool> members land here.
          if (!v.is_boolean()) return korvo::error(bad(key, "a boolean"));
          w.*member = v.get<bool>();
        }
        return {};
      },
      field);
}

}  // namespace

// An example: "main/settings" passes, while "my window" fails on its space.
bool valid_label(std::string_view label) {
  if (label.empty()) return false;
  for (unsigned char c : label)
    if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
  return true;
}

korvo::Result<WindowSettings> window_settings_from_options(const nlohmann::json& options) {
  if (!options.is_object()) return korvo::error("window options must be an object");
  WindowSettings w;
  w.create = false;
  auto label = options.find("label");
  // The label is required and has no default, so an object without one fails before any other
  // option is read.
  if (label == options.end() || !label->is_string()) return korvo::error(bad("label", "a string"));
  w.label = label->get<std::string>();
  if (!valid_label(w.label))
    return korvo::error("invalid window label `" + w.label +
                        "`: use letters, digits and the characters -, /, : and _");
  for (const auto& o : kOptions) {
    auto it = options.find(o.key);
    // A null value counts as left out, so the default stays.
    if (it == options.end() || it->is_null()) continue;
    auto r = read_option(w, o.key, *it, o.field);
    if (!r) return korvo::error(r.error());
  }
  if (auto it = options.find("javascriptDisabled"); it != options.end() && !it->is_null()) {
    if (!it->is_boolean()) return korvo::error(bad("javascriptDisabled", "a boolean"));
    // The page says whether scripts are disabled; the settings store the opposite.
    w.javascript_enabled = !it->get<bool>();
  }
  if (auto it = options.find("backgroundColor"); it != options.end() && !it->is_null()) {
    const auto& c = *it;
    // Three or four channels are accepted; alpha starts at 255, so [10, 20, 30] becomes Rgba{10,
    // 20, 30, 255}.
    if (!c.is_array() || c.size() < 3 || c.size() > 4) return korvo::error(bad("backgroundColor", "[r, g, b, a]"));
    std::uint8_t ch[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < c.size(); ++i) {
      // Only integers from 0 to 255 pass, so 1.5 or 256 fails the whole read.
      if (!c[i].is_number_integer() || c[i].get<std::int64_t>() < 0 || c[i].get<std::int64_t>() > 255)
        return korvo::error(bad("backgroundColor", "[r, g, b, a]"));
      ch[i] = static_cast<std::uint8_t>(c[i].get<std::int64_t>());
    }
    w.background_color = Rgba{ch[0], ch[1], ch[2], ch[3]};
  }
  // This runs after every option is read, so it checks the defaults and the given values alike; a
  // width of 0 fails.
  if (w.width <= 0 || w.height <= 0) return korvo::error("window size must be positive");
  return w;
}

korvo::Result<std::string> window_address(const std::string& origin, const std::string& url) {
  if (url.find("://") != std::string::npos) {
    // The prefix includes the slash, so an address whose host merely begins with the origin's text
    // is still refused.
    if (url.rfind(origin + "/", 0) != 0) return korvo::error("a window may only show the program's own pages");
    return url;
  }
  // The index page opens as the root address, so a page's router starts on "/".
  if (url == "index.html") return origin + "/";
  // "about" and "/about" both become origin + "/about".
  return origin + (url.starts_with("/") ? "" : "/") + url;
}

}  // namespace host::detail
