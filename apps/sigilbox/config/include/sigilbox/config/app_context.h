#pragma once
// The compiled-in configuration sigilbox runs from: identity, window "main",
// build and packaging settings, package information, the default window icon,
// the runtime authority (permission catalog and capability grants), the
// embedded assets and the page scripts. Pages get no content security policy.
// Built once per process on the context thread; read-only afterwards.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "host/acl/authority.h"
#include "host/appconfig/app_context.h"
#include "host/assets.h"
#include "host/context.h"
#include "korvo/result.h"

namespace sigilbox::config {

inline constexpr std::string_view kProductName = "sigilbox";
inline constexpr std::string_view kVersion = "10.1.2";
// Also the key of the single-instance check.
inline constexpr std::string_view kIdentifier = "com.vexa.sigilbox";

// The new-issue page of the platform's public issue tracker: the one address
// the main page's "Issue Report" may open. Its one source is
// apps/sigilbox/config/constants.json, which the front end imports too.
std::string_view issue_report_url();

// The windows the grants cover: "main" from the configuration and the
// certificate-creation window made at run time.
inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kCertificateWindow = "certificate-creation";

using host::appconfig::ApplicationConfiguration;
using host::appconfig::ApplicationContext;
using host::appconfig::BuildSettings;
using host::appconfig::PackageInformation;
using host::appconfig::SemanticVersion;
using host::appconfig::WindowIcon;

// Builds the context around the given asset set. Every input is a constant;
// a failed parse throws, which ends the context thread and start-up with it.
ApplicationContext build_app_context(host::AssetSet assets);

// The context as the host takes it.
using host::appconfig::to_host_context;

// ---- the pieces, each built from constants ----

// The host's permission definitions for its command families and the dialog,
// log and opener extensions.
korvo::Result<host::acl::PermissionCatalog> permission_catalog();

// What windows "certificate-creation" and "main" may call, as permission references.
std::vector<host::acl::Capability> capabilities();

// The capabilities resolved against the catalog.
korvo::Result<host::acl::Grants> capability_grants(const host::acl::PermissionCatalog& catalog);

// The four page scripts, in injection order: the core API, then dialog, log and opener.
std::span<const std::string_view> host_scripts();

// The default window icon's 4,096 bytes.
std::span<const std::uint8_t> window_icon_rgba();

// The page both windows show (a one-page placeholder until the web front end
// is embedded, see CMakeLists.txt), for build_app_context.
host::AssetSet page_assets();

}  // namespace sigilbox::config
