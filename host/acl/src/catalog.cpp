/*
 * Resolves permission references against a catalog and turns capabilities into the grant tables
 * the gate reads. A Walker expands a reference depth first through sets and default sets,
 * collecting the permissions it reaches for one platform. resolve_grants runs it for each
 * permission entry of each capability and builds one grant per entry from the capability's labels
 * and origin. It files that grant under the key of every command the reached permissions allow or
 * deny. Scope entries of reached permissions are pooled per feature, apart from any grant.
 */
#include "host/acl/catalog.h"

#include <algorithm>
#include <set>

namespace host::acl {

bool CatalogPermission::applies_to(Platform p) const {
  // Without a platform list the permission applies on every platform.
  if (!platforms) return true;
  return std::find(platforms->begin(), platforms->end(), static_cast<std::uint8_t>(p)) != platforms->end();
}

// Strips the core prefix so core features share the command-key form of the rest: "core:window"
// gives "window", and "fs" stays "fs".
std::string_view command_feature(std::string_view feature_key) {
  const std::string_view core_prefix = "core:";
  if (feature_key.starts_with(core_prefix)) feature_key.remove_prefix(core_prefix.size());
  return feature_key;
}

namespace {

struct Ref {
  std::string_view feature;
  std::string_view identifier;
};

// "<feature key>:<identifier>"; feature keys may hold ":" themselves
// ("core:window"), identifiers never do.
std::optional<Ref> split_reference(std::string_view reference) {
  // Splitting at the last colon keeps the feature key whole: "core:window:allow-close" gives
  // feature "core:window" and identifier "allow-close". An empty feature or identifier is
  // malformed.
  const auto colon = reference.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == reference.size()) return std::nullopt;
  return Ref{reference.substr(0, colon), reference.substr(colon + 1)};
}

// For example, member "allow-close" inside "core:window" becomes "core:window:allow-close", while
// "core:path:default" is kept as it stands.
std::string qualified(std::string_view feature, std::string_view member) {
  // A member holding ":" names another feature.
  if (member.find(':') != std::string_view::npos) return std::string(member);
  return std::string(feature) + ":" + std::string(member);
}

class Walker {
 public:
  Walker(const PermissionCatalog& catalog, Platform platform) : catalog_(catalog), platform_(platform) {}

  korvo::Result<void> visit(std::string_view reference) {
    const auto ref = split_reference(reference);
    if (!ref) return korvo::error("malformed permission reference \"" + std::string(reference) + "\"");
    const auto feature = catalog_.find(std::string(ref->feature));
    if (feature == catalog_.end()) return korvo::error("unknown permission feature \"" + std::string(ref->feature) + "\"");
    const std::string key(reference);
    // This check comes after the lookups, so a bad reference still fails. A reference already
    // visited adds nothing again, which also ends cycles among sets.
    if (!visited_.insert(key).second) return {};

    const CatalogFeature& f = feature->second;
    const CatalogPermissionSet* set = nullptr;
    // "default" names the default set only when the feature has one; otherwise it is looked up
    // like any other identifier.
    if (ref->identifier == kDefaultSet && f.default_set) {
      set = &*f.default_set;
      default_sets.push_back(key);
    } else if (const auto p = f.permissions.find(std::string(ref->identifier)); p != f.permissions.end()) {
      // A permission meant for another platform is dropped without error.
      if (p->second.applies_to(platform_)) reached.push_back({feature->first, &p->second});
      return {};
    } else if (const auto s = f.sets.find(std::string(ref->identifier)); s != f.sets.end()) {
      set = &s->second;
    } else {
      return korvo::error("unknown permission \"" + key + "\"");
    }
    for (const auto& member : set->members) {
      // The first failing member stops the whole walk and its error is returned.
      if (auto r = visit(qualified(feature->first, member)); !r) return r;
    }
    return {};
  }

  std::vector<ReachedPermission> reached;
  std::vector<std::string> default_sets;

 private:
  const PermissionCatalog& catalog_;
  Platform platform_;
  std::set<std::string> visited_;
};

void add_grants(std::map<std::string, std::vector<GrantEntry>>& table, std::string_view feature,
                const std::vector<std::string>& commands, const GrantEntry& grant) {
  for (const auto& command : commands) table[command_key(command_feature(feature), command)].push_back(grant);
}

void append_entries(std::vector<nlohmann::json>& to, const std::optional<std::vector<nlohmann::json>>& from) {
  if (from) to.insert(to.end(), from->begin(), from->end());
}

}  // namespace

korvo::Result<std::vector<ReachedPermission>> resolve_reference(const PermissionCatalog& catalog,
                                                                std::string_view reference, Platform platform) {
  Walker w(catalog, platform);
  if (auto r = w.visit(reference); !r) return korvo::error(r.error());
  return std::move(w.reached);
}

korvo::Result<std::vector<std::string>> reached_default_sets(const PermissionCatalog& catalog,
                                                             std::string_view reference) {
  // The platform only filters reached permissions, so the one passed here has no effect on the
  // default sets recorded.
  Walker w(catalog, Platform::windows);
  if (auto r = w.visit(reference); !r) return korvo::error(r.error());
  return std::move(w.default_sets);
}

korvo::Result<CapabilityGrants> resolve_grants(const PermissionCatalog& catalog,
                                               const std::vector<Capability>& capabilities, Platform platform) {
  CapabilityGrants grants;
  // Scope keys start at 1 and are handed out one per permission entry that carries a scope. For
  // example, the second scoped entry across all capabilities gets key 2.
  std::uint64_t next_scope = 1;
  for (const Capability& cap : capabilities) {
    Origin origin = Origin::local();
    if (cap.remote_url) {
      auto remote = Origin::remote(*cap.remote_url);
      if (!remote) return korvo::error(remote.error());
      origin = std::move(remote).value();
    }
    for (const PermissionEntry& entry : cap.permissions) {
      auto reached = resolve_reference(catalog, entry.reference, platform);
      if (!reached) return korvo::error(reached.error());

      std::optional<std::uint64_t> scope_key;
      if (entry.scope) {
        scope_key = next_scope++;
        grants.command_scopes[*scope_key] = *entry.scope;
      }
      auto grant = GrantEntry::make(cap.windows, cap.webviews, origin, scope_key);
      if (!grant) return korvo::error(grant.error());

      for (const auto& [feature, permission] : reached.value()) {
        // Denied commands are filed with the same grant, so they refuse only the callers that
        // grant matches.
        add_grants(grants.allowed, feature, permission->allow, grant.value());
        add_grants(grants.denied, feature, permission->deny, grant.value());
        if (permission->scope_allow || permission->scope_deny) {
          // Keyed by command feature, so entries reached through "core:window" land under
          // "window". Entries from every capability and entry pile up in one list per feature.
          FeatureScope& scope = grants.feature_scopes[std::string(command_feature(feature))];
          append_entries(scope.allow, permission->scope_allow);
          append_entries(scope.deny, permission->scope_deny);
        }
      }
    }
  }
  return grants;
}

}  // namespace host::acl
