#pragma once
// The compiled-in configuration stowline runs from: identity, window "main",
// the page security policy, build and packaging settings, package
// information, the default window icon, the runtime authority (permission
// catalog and capability grants), the embedded assets and the host scripts.
// Built once per process on the context thread; read-only afterwards.

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/acl/authority.h"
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

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;    // pre-release part, without the "-"
  std::string build;  // build metadata, without the "+"

  // "MAJOR.MINOR.PATCH[-pre][+build]", numbers without leading zeros.
  static korvo::Result<SemanticVersion> parse(std::string_view text);
  bool operator==(const SemanticVersion&) const = default;
};

struct BuildSettings {
  std::string frontend_dist;  // relative to the configuration's folder
  std::string dev_url;        // development builds only; the shipped program never loads it
};

struct ApplicationConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<host::WindowConfig> windows;
  host::SecurityConfig security;
  bool global_api = false;  // inject the host scripts into every page
  BuildSettings build;
  std::vector<std::string> bundle_icons;
  std::map<std::string, nlohmann::json> plugins;  // per-extension settings
};

struct PackageInformation {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string crate_name;  // the code package's name
};

// 32 x 32 RGBA, rows top to bottom, held by reference to constant data.
struct WindowIcon {
  std::uint32_t width = 0, height = 0;
  std::span<const std::uint8_t> rgba;
};

struct ApplicationContext {
  ApplicationConfiguration configuration;
  PackageInformation package;
  WindowIcon default_window_icon;
  std::shared_ptr<const host::acl::Authority> runtime_authority;
  std::shared_ptr<const host::AssetSet> assets;
  std::span<const std::string_view> host_scripts;
};

// Builds the context around the given asset set. Every input is a constant;
// a failed parse throws, which ends the context thread and start-up with it.
ApplicationContext build_app_context(host::AssetSet assets);

// The start-up code's entry: build_app_context, nothing more.
ApplicationContext app_context(host::AssetSet assets);

// The context as the host takes it.
host::Context to_host_context(ApplicationContext context);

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

// A one-page asset set ("/index.html") for builds without the web front end.
host::AssetSet placeholder_assets();

}  // namespace stowline::config
