#pragma once
// The compiled-in configuration stowline runs from: identity, window "main",
// the page security policy, build and packaging settings, package
// information, the default window icon, the runtime authority (permission
// catalog and capability grants), the embedded assets and the host scripts.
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

namespace stowline::config {

inline constexpr std::string_view kProductName = "stowline";
inline constexpr std::string_view kVersion = "10.1.2";
inline constexpr std::string_view kIdentifier = "com.brevane.korvo.stowline";

// Pages may reach their own origin and the SDK service's fallback port only.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; connect-src 'self' http://127.0.0.1:12346 http://localhost:12346; "
    "img-src 'self' data:; style-src 'self' 'unsafe-inline'";

using host::appconfig::ApplicationConfiguration;
using host::appconfig::ApplicationContext;
using host::appconfig::BuildSettings;
using host::appconfig::PackageInformation;
using host::appconfig::SemanticVersion;
using host::appconfig::WindowIcon;

// Builds the context around the given asset set. Every input is a constant;
// a failed parse throws, which ends the context thread and start-up with it.
ApplicationContext build_app_context(host::AssetSet assets);

// The start-up code's entry: build_app_context, nothing more.
ApplicationContext app_context(host::AssetSet assets);

// The context as the host takes it.
using host::appconfig::to_host_context;

// ---- the pieces, each built from constants ----

// The host's permission definitions for the features stowline carries.
korvo::Result<host::acl::PermissionCatalog> permission_catalog();

// What windows "main" and "repository" may call, as permission references.
std::vector<host::acl::Capability> capabilities();

// The capabilities resolved against the catalog.
korvo::Result<host::acl::Grants> capability_grants(const host::acl::PermissionCatalog& catalog);

// The eight page scripts, in injection order: the core API, then dialog, fs,
// http, log, notification, opener and websocket.
std::span<const std::string_view> host_scripts();

// The default window icon's 4,096 bytes.
std::span<const std::uint8_t> window_icon_rgba();

// The page the program shows: the web front end, or a one-page placeholder
// ("/index.html") in programs built for start-up comparisons (see CMakeLists.txt).
host::AssetSet page_assets();

}  // namespace stowline::config
