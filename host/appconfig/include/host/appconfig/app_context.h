#pragma once
// The shape of a program's compiled-in configuration and the builder that
// assembles it: identity, windows, page security, build and packaging
// settings, package information, the default window icon, the runtime
// authority (permission catalog and capability grants), the embedded assets
// and the page scripts. A program supplies its constants; the context is built
// once per process on the context thread and read-only afterwards.

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/acl/authority.h"
#include "host/assets.h"
#include "host/context.h"
#include "korvo/result.h"

namespace host::appconfig {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre;    // pre-release part, without the "-"
  std::string build;  // build metadata, without the "+"

  // "MAJOR.MINOR.PATCH[-pre][+build]", numbers without leading zeros.
  static korvo::Result<SemanticVersion> parse(std::string_view text);
  // The text parse() reads back.
  std::string text() const;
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
  std::vector<host::WindowSettings> windows;
  host::SecuritySettings security;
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

// Width x height RGBA, rows top to bottom, held by reference to constant data.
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

// A program's constants, from which its context is built. The defaults are
// those of the host's project template.
struct Constants {
  std::string_view product_name;
  std::string_view version;     // read as a semantic version for the package information
  std::string_view identifier;  // also the key of the single-instance check
  std::vector<host::WindowSettings> windows;
  host::SecuritySettings security;
  bool global_api = false;
  std::string_view dev_url = "http://localhost:5173";  // read as a URL
  std::string_view frontend_dist = "../dist";
  std::span<const std::string_view> bundle_icons;
  std::string_view authors = "you";
  std::string_view description = "A desktop application";  // nothing shows it
  WindowIcon icon;
  std::span<const std::string_view> host_scripts;
  // The runtime authority: the host's permission definitions for these features,
  // and these capabilities resolved against them for this platform.
  std::span<const std::string_view> features;
  std::vector<host::acl::Capability> capabilities;
  host::acl::Platform platform = host::acl::Platform::linux_desktop;
};

// The permission catalog of the constants' features.
korvo::Result<host::acl::PermissionCatalog> permission_catalog(const Constants& constants);
// The constants' capabilities resolved against `catalog`.
korvo::Result<host::acl::CapabilityGrants> capability_grants(const Constants& constants,
                                                             const host::acl::PermissionCatalog& catalog);

// The context of `constants`, with their catalog and grants as the runtime
// authority, around the given asset set. The package takes the product name as
// its name and code package name. Every input is a constant; a failed step
// throws, which ends the context thread and start-up with it.
ApplicationContext build_app_context(const Constants& constants, host::AssetSet assets);

// Throws the error of a failed build step of a context, named by `what`.
template <typename T>
T expect(korvo::Result<T> r, std::string_view what) {
  if (!r) throw std::runtime_error(std::string(what) + ": " + r.error());
  return std::move(r).value();
}

// The context as the host takes it.
host::Context to_host_context(ApplicationContext context);

}  // namespace host::appconfig
