// sigilbox's configuration: identity, window "main", the runtime authority
// (the features whose permissions the host defines, and what the windows may
// call of them), icons and page scripts.

#include <array>

#include "host/acl/host_permissions.h"
#include "korvo/platform/links.h"
#include "sigilbox/config/app_context.h"
#include "sigilbox_page_globals.h"

#include <nlohmann/json.hpp>

namespace sigilbox::config {

namespace {

constexpr std::string_view kBundleIcons[] = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                             "icons/icon.icns", "icons/icon.ico"};

// The host's command families and the extensions whose page scripts sigilbox
// injects (log included, although no log command is granted).
constexpr std::array<std::string_view, 13> kFeatures = {
    "core",         "core:app",    "core:event", "core:image", "core:menu", "core:path", "core:resources",
    "core:tray",    "core:webview", "core:window", "dialog",    "log",       "opener"};

// Default sets granted whole. The core set already holds the window default
// set; naming it again gives those commands a second grant that changes no
// decision.
constexpr std::string_view kDefaultSets[] = {"core", "core:window", "dialog"};

// Window commands granted one by one, beyond the default sets.
constexpr std::string_view kWindowCommands[] = {
    "close",          "hide",      "maximize",        "minimize",   "set_position", "set_size",
    "set_title",      "show",      "start_dragging",  "toggle_maximize", "unmaximize", "unminimize"};

// Window "main": the page draws the frame, title bar and corners on a
// transparent window; every setting not named here keeps the host's default.
host::WindowSettings main_window() {
  host::WindowSettings w;
  w.label = std::string(kMainWindow);
  w.url = "index.html";
  w.title = "Sigilbox";
  w.width = 900;
  w.height = 600;
  w.min_width = 400;
  w.min_height = 300;
  w.center = true;
  w.transparent = true;
  w.decorations = false;
  w.shadow = false;
  w.theme = "dark";
  return w;
}

// What windows "certificate-creation" and "main" may call, as permission references.
std::vector<host::acl::Capability> capabilities() {
  host::acl::Capability cap;
  cap.windows = {std::string(kCertificateWindow), std::string(kMainWindow)};
  for (std::string_view set : kDefaultSets) cap.permissions.push_back({std::string(set) + ":default", std::nullopt});
  for (std::string_view c : kWindowCommands) {
    cap.permissions.push_back({host::acl::allow_reference("core:window", c), std::nullopt});
  }
  // The opener may open the issue-report page and nothing else.
  host::acl::FeatureScope issue_page{{nlohmann::json{{"url", std::string(korvo::platform::issue_report_url())}}}, {}};
  cap.permissions.push_back({host::acl::allow_reference("opener", "open_url"), std::move(issue_page)});
  return {cap};
}

}  // namespace

host::appconfig::Constants constants() {
  host::appconfig::Constants k;
  k.product_name = kProductName;
  k.version = kVersion;
  k.identifier = kIdentifier;
  k.windows = {main_window()};
  k.global_api = true;  // security keeps the host's defaults: no policy text
  k.bundle_icons = kBundleIcons;
  k.icon = {32, 32, window_icon_rgba()};
  k.host_scripts = sigilbox_page_globals();
  k.features = kFeatures;
  k.capabilities = capabilities();
  k.platform = host::acl::Platform::linux_desktop;
  return k;
}

}  // namespace sigilbox::config
