// stowline's permission catalog and capability grants.

#include <array>

#include "host/acl/host_permissions.h"
#include "stowline/config/app_context.h"

namespace stowline::config {
namespace {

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

}  // namespace

korvo::Result<host::acl::PermissionCatalog> permission_catalog() { return host::acl::host_catalog(kFeatures); }

std::vector<host::acl::Capability> capabilities() {
  host::acl::Capability cap;
  cap.windows = {"main", "repository"};
  for (std::string_view feature : kDefaultSets) cap.permissions.push_back({std::string(feature) + ":default", std::nullopt});
  for (std::string_view c : kWindowCommands) cap.permissions.push_back({host::acl::allow_reference("core:window", c), std::nullopt});
  for (std::string_view c : kWebviewCommands) cap.permissions.push_back({host::acl::allow_reference("core:webview", c), std::nullopt});
  return {cap};
}

// Resolved for platform code 1: that set denies the web view's data folder,
// "$APPLOCALDATA/EBWebView", which is where our host keeps WebKit's data and
// cache as well.
korvo::Result<host::acl::Grants> capability_grants(const host::acl::PermissionCatalog& catalog) {
  return host::acl::resolve_grants(catalog, capabilities(), host::acl::Platform::windows);
}

}  // namespace stowline::config
