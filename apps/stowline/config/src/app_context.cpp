// stowline's configuration: identity, window "main", the page security policy,
// the runtime authority (the features whose permissions the host defines, and
// what the windows may call of them), icons and host scripts.

#include <array>

#include "host/acl/host_permissions.h"
#include "stowline/config/app_context.h"
#include "stowline_page_globals.h"

namespace stowline::config {
namespace {

constexpr std::string_view kBundleIcons[] = {"icons/32x32.png",      "icons/64x64.png", "icons/128x128.png",
                                             "icons/128x128@2x.png", "icons/icon.ico",  "icons/icon.png"};


// The host's command families and the extensions whose page scripts stowline
// injects (log included, although no log command is granted).
constexpr std::array<std::string_view, 17> kFeatures = {
    "core", "core:app", "core:event", "core:image", "core:menu", "core:path", "core:resources", "core:tray",
    "core:webview", "core:window", "dialog", "fs", "http", "log", "notification", "opener", "websocket"};

// Default sets granted whole.
constexpr std::string_view kDefaultSets[] = {"core",         "dialog", "fs",       "http",
                                             "notification", "opener", "websocket"};

// Commands granted one by one, beyond the default sets. The maximized-state
// query is in the window default set as well; granting it twice changes nothing.
constexpr std::string_view kWindowCommands[] = {
    "center",       "close",    "create",       "maximize",       "minimize", "set_enabled",
    "set_focus",    "set_position", "start_dragging", "unmaximize", "is_maximized"};
constexpr std::string_view kWebviewCommands[] = {"create_webview_window"};

// Window "main": settings that differ from the host's defaults are set here,
// the rest are the defaults on purpose.
host::WindowSettings main_window() {
  host::WindowSettings w;
  w.label = "main";
  w.url = "index.html";
  w.title = "Stowline";
  w.create = true;
  w.width = 900;
  w.height = 600;
  w.min_width = 416;
  w.min_height = 309;
  w.center = true;
  w.decorations = false;
  w.transparent = true;
  w.shadow = false;
  w.drag_drop_enabled = true;
  w.use_https_scheme = false;
  w.javascript_enabled = true;
  return w;
}

// What windows "main" and "repository" may call, as permission references.
std::vector<host::acl::Capability> capabilities() {
  host::acl::Capability cap;
  cap.windows = {"main", "repository"};
  for (std::string_view feature : kDefaultSets) cap.permissions.push_back({std::string(feature) + ":default", std::nullopt});
  for (std::string_view c : kWindowCommands) cap.permissions.push_back({host::acl::allow_reference("core:window", c), std::nullopt});
  for (std::string_view c : kWebviewCommands) cap.permissions.push_back({host::acl::allow_reference("core:webview", c), std::nullopt});
  return {cap};
}

}  // namespace

host::appconfig::Constants constants() {
  host::appconfig::Constants k;
  k.product_name = kProductName;
  k.version = kVersion;
  k.identifier = kIdentifier;
  k.windows = {main_window()};
  k.security.csp = std::string(kContentSecurityPolicy);
  k.security.modify_csp = true;
  k.security.freeze_prototype = false;
  k.global_api = true;
  k.bundle_icons = kBundleIcons;
  k.icon = {32, 32, window_icon_rgba()};
  k.host_scripts = stowline_page_globals();
  k.features = kFeatures;
  k.capabilities = capabilities();
  // Resolved for platform code 1: that set denies the web view's data folder,
  // "$APPLOCALDATA/EBWebView", which is where our host keeps WebKit's data and
  // cache as well.
  k.platform = host::acl::Platform::windows;
  return k;
}

}  // namespace stowline::config
