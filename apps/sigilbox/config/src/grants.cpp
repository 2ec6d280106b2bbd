// sigilbox's permission catalog and capability grants.

#include <array>

#include "host/acl/host_permissions.h"
#include "sigilbox/config/app_context.h"

namespace sigilbox::config {
namespace {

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

}  // namespace

korvo::Result<host::acl::PermissionCatalog> permission_catalog() { return host::acl::host_catalog(kFeatures); }

std::vector<host::acl::Capability> capabilities() {
  host::acl::Capability cap;
  cap.windows = {std::string(kCertificateWindow), std::string(kMainWindow)};
  for (std::string_view set : kDefaultSets) cap.permissions.push_back({std::string(set) + ":default", std::nullopt});
  for (std::string_view c : kWindowCommands) {
    cap.permissions.push_back({host::acl::allow_reference("core:window", c), std::nullopt});
  }
  // The opener may open the issue-report page and nothing else.
  host::acl::Scope issue_page{{nlohmann::json{{"url", std::string(issue_report_url())}}}, {}};
  cap.permissions.push_back({host::acl::allow_reference("opener", "open_url"), std::move(issue_page)});
  return {cap};
}

korvo::Result<host::acl::Grants> capability_grants(const host::acl::PermissionCatalog& catalog) {
  return host::acl::resolve_grants(catalog, capabilities(), host::acl::Platform::linux_desktop);
}

}  // namespace sigilbox::config
