#pragma once
// The permission catalog: the named permissions and permission sets the host
// and its extensions define, kept beside the grants; and the resolution of a
// program's capabilities (lists of permission references) into grants.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/acl/grants.h"
#include "korvo/result.h"

namespace host::acl {

// Target codes of a permission's platform list.
enum class Platform : std::uint8_t { windows = 1, linux_desktop = 2 };

inline constexpr std::string_view kDefaultSet = "default";
// The umbrella feature whose default set joins the core features' default sets;
// core features are keyed "core:<word>".
inline constexpr std::string_view kCoreFeature = "core";

struct CatalogPermission {
  std::string identifier;
  std::vector<std::string> allow;  // command names within the feature
  std::vector<std::string> deny;
  std::optional<std::string> description;
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
  std::optional<std::vector<std::uint8_t>> platforms;  // none: every platform
  std::uint64_t number = 0;

  bool applies_to(Platform p) const;
};

struct CatalogPermissionSet {
  std::string identifier;
  std::string description;
  // Permission or set identifiers: bare within the same feature, or
  // "<feature key>:<identifier>" for another feature.
  std::vector<std::string> members;
};

struct CatalogFeature {
  std::optional<CatalogPermissionSet> default_set;
  std::optional<nlohmann::json> scope_schema;
  std::map<std::string, CatalogPermission> permissions;
  std::map<std::string, CatalogPermissionSet> sets;
};

// Feature key -> feature, in ascending byte order.
using PermissionCatalog = std::map<std::string, CatalogFeature>;

// The feature word host commands use for a catalog feature key:
// "core:window" -> "window", "fs" -> "fs".
std::string_view command_feature(std::string_view feature_key);

// One permission reached by a resolution, with the feature it belongs to.
struct ReachedPermission {
  std::string feature;
  const CatalogPermission* permission;
};

// Follows a reference ("<feature key>:<identifier>", where the identifier
// "default" names the feature's default set) through sets and their members,
// depth first in member order. Each permission is reached once; permissions
// that do not apply to `platform` are left out. Fails on an unknown feature or
// identifier.
korvo::Result<std::vector<ReachedPermission>> resolve_reference(const PermissionCatalog& catalog,
                                                                std::string_view reference,
                                                                Platform platform);

// The default sets a reference reaches, as "<feature key>:default", in the
// order met, the reference's own first when it names one.
korvo::Result<std::vector<std::string>> reached_default_sets(const PermissionCatalog& catalog,
                                                             std::string_view reference);

// One permission reference of a capability, with a scope of its own for the
// commands it grants when given.
struct PermissionEntry {
  std::string reference;
  std::optional<FeatureScope> scope;
};

// A program's statement of what some windows may call.
struct Capability {
  std::vector<std::string> windows;   // window-label patterns
  std::vector<std::string> webviews;  // webview-label patterns
  std::optional<std::string> remote_url;  // none: the program's own pages
  std::vector<PermissionEntry> permissions;
};

// Resolves capabilities into grants. Each entry adds one grant per command
// that its permissions allow (or deny); scope entries of the permissions it
// reaches are appended to their feature's scope; an entry's own scope becomes
// a command scope (keys 1, 2, ... in entry order) named by its grants.
korvo::Result<CapabilityGrants> resolve_grants(const PermissionCatalog& catalog,
                                               const std::vector<Capability>& capabilities, Platform platform);

}  // namespace host::acl
