#pragma once
// The compiled-in application context a program hands to the host: identity,
// windows, page security, icon, capability grants, page scripts and assets.
// Plain data, no desktop types: programs build it on their context thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/assets.h"

namespace host {

namespace acl {
// The runtime authority (permission catalog + resolved grants), defined by the
// capability-gate library in host/acl. The host core only carries it.
class Authority;
}  // namespace acl

// RGBA colour, 8 bits per channel.
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;

  bool operator==(const Rgba&) const = default;
};

// Every setting of one window. Members left at their default get the host's
// default behaviour; `std::nullopt` means "unset". Sizes and positions are in
// logical pixels. Settings without meaning on this desktop are kept but ignored.
struct WindowSettings {
  std::string label = "main";
  std::string url = "index.html";  // application path served from the asset set
  std::string title = "";
  bool create = true;  // created when the event loop is ready

  double width = 800, height = 600;  // inner size
  std::optional<double> min_width, min_height;
  std::optional<double> max_width, max_height;
  std::optional<double> x, y;  // outer position; ignored when `center`
  bool center = false;

  bool visible = true;
  bool focus = true;  // focused when created
  bool focusable = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  bool drag_drop_enabled = true;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  bool javascript_enabled = true;
  bool allow_link_preview = true;
  bool general_autofill = true;

  std::optional<Rgba> background_color;
  std::optional<std::string> theme;  // "light" or "dark"
  std::optional<bool> devtools;
  std::optional<bool> background_throttling;
  std::optional<std::string> user_agent;
  std::optional<std::string> proxy_url;
  std::optional<std::string> parent;  // label of the owner window
  std::optional<bool> prevent_overflow;
  std::optional<std::string> data_directory;
  std::optional<std::string> data_store_identifier;
  std::optional<std::string> additional_browser_args;
  std::optional<std::string> window_classname;

  bool operator==(const WindowSettings&) const = default;
};

struct SecuritySettings {
  // Sent as the Content-Security-Policy header of every HTML page; none when unset.
  std::optional<std::string> csp;
  // Whether the host may add its hash and nonce sources to script-src/style-src.
  bool modify_csp = true;
  bool freeze_prototype = false;
};

struct PackageInfo {
  std::string name;
  std::string version;  // semantic version text, e.g. "10.1.2"
  std::string authors;
  std::string description;
  std::string crate_name;
};

// Default window icon: width x height RGBA pixels, rows top to bottom, held by
// reference to constant data.
struct Icon {
  std::uint32_t width = 0, height = 0;
  std::span<const std::uint8_t> rgba;
};

struct Context {
  std::string identifier;    // e.g. "com.brevane.korvo.stowline"; keys single instance
  std::string product_name;
  std::string version;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  bool global_api = false;  // inject `scripts` into every page
  PackageInfo package;
  std::optional<Icon> icon;
  std::shared_ptr<const acl::Authority> authority;
  // Page scripts run at document start in every page, after the host's own
  // bootstrap and before the page's scripts, in this order.
  std::vector<std::string_view> scripts;
  std::shared_ptr<const AssetSet> assets;
};

// The custom URI scheme pages are served under: "<scheme>://localhost/<path>".
// Derived from the identifier so two programs never share an origin.
std::string app_scheme(std::string_view identifier);

}  // namespace host
