/*
 * Tests how a permission catalog is resolved and checks the shape of the host's built-in feature
 * definitions. A hand-built sample catalog with nested sets, a permission reached twice,
 * platform-bound denials and a set cycle drives resolve_reference, reached_default_sets and
 * resolve_grants. The expected results fix the depth-first order, the single visit per permission
 * and the platform filtering. A parameterised table then counts each kind of permission in every
 * host feature. Further tests check that every set reference resolves and that permission names
 * lead to their command.
 */
#include <gtest/gtest.h>

#include "host/acl/catalog.h"
#include "host/acl/host_permissions.h"
#include "scope_values.h"

namespace host::acl {
namespace {

// Builds a permission that lists only commands and has no scope, so it counts as allow-only or
// deny-only.
CatalogPermission perm(std::string id, std::vector<std::string> allow, std::vector<std::string> deny = {}) {
  CatalogPermission p;
  p.identifier = std::move(id);
  p.allow = std::move(allow);
  p.deny = std::move(deny);
  return p;
}

// Builds a permission that has only scope entries. When a platform is given, it is stored as a
// one-element list holding the enum's byte value.
CatalogPermission scope_only(std::string id, std::vector<nlohmann::json> allow, std::vector<nlohmann::json> deny,
                             std::optional<Platform> only = std::nullopt) {
  CatalogPermission p;
  p.identifier = std::move(id);
  p.scope_allow = std::move(allow);
  p.scope_deny = std::move(deny);
  if (only) p.platforms = std::vector<std::uint8_t>{static_cast<std::uint8_t>(*only)};
  return p;
}

// Permissions are keyed by their own identifier, as the HostFeature test also expects of real
// features.
void put(CatalogFeature& f, CatalogPermission p) { f.permissions.emplace(p.identifier, std::move(p)); }
void put_set(CatalogFeature& f, std::string id, std::vector<std::string> members) {
  f.sets.emplace(id, CatalogPermissionSet{id, "", std::move(members)});
}

using test::path;

// Two core features under an umbrella, and a file feature with nested sets,
// a permission reached twice, platform-bound denials and a cycle.
PermissionCatalog sample_catalog() {
  PermissionCatalog c;
  CatalogFeature win;
  put(win, perm("allow-close", {"close"}));
  put(win, perm("allow-title", {"title"}));
  put(win, perm("deny-close", {}, {"close"}));
  win.default_set = CatalogPermissionSet{"default", "", {"allow-title"}};
  c["core:window"] = win;

  CatalogFeature ev;
  put(ev, perm("allow-listen", {"listen"}));
  ev.default_set = CatalogPermissionSet{"default", "", {"allow-listen"}};
  c["core:event"] = ev;

  CatalogFeature core;
  // An umbrella default refers to other features' sets by full "feature:set" names and owns no
  // permissions itself.
  core.default_set = CatalogPermissionSet{"default", "", {"core:event:default", "core:window:default"}};
  c["core"] = core;

  CatalogFeature files;
  // allow-lines and allow-next both grant "next", so resolving both yields two grants for that
  // command.
  put(files, perm("allow-lines", {"lines", "next"}));
  put(files, perm("allow-next", {"next"}));
  put(files, scope_only("scope-app", {path("$APPDATA"), path("$APPDATA/**")}, {}));
  put(files, scope_only("deny-win", {}, {path("$APPDATA/win/**")}, Platform::windows));
  put(files, scope_only("deny-lin", {}, {path("$APPDATA/lin/**")}, Platform::linux_desktop));
  put_set(files, "read", {"allow-lines", "allow-next", "scope-app"});
  // loop-a and loop-b name each other, which gives a cycle that resolution must stop.
  put_set(files, "loop-a", {"loop-b", "allow-next"});
  put_set(files, "loop-b", {"loop-a"});
  // allow-next is reached both through "read" and directly, and exactly one of deny-win and
  // deny-lin applies on any given platform.
  files.default_set = CatalogPermissionSet{"default", "", {"read", "allow-next", "deny-win", "deny-lin"}};
  c["files"] = files;
  return c;
}

// Flattens each reached permission to "feature:identifier" so that order and duplicates can be
// compared as strings.
std::vector<std::string> ids(const std::vector<ReachedPermission>& reached) {
  std::vector<std::string> out;
  for (const auto& r : reached) out.push_back(r.feature + ":" + r.permission->identifier);
  return out;
}

TEST(Resolve, FollowsSetsDepthFirstOncePerPermissionAndFiltersPlatforms) {
  const auto c = sample_catalog();
  const auto win = resolve_reference(c, "files:default", Platform::windows);
  ASSERT_TRUE(win.ok()) << win.error();
  // Trace: default expands "read" into allow-lines, allow-next and scope-app. The direct
  // allow-next was already visited and is skipped. deny-win is kept and deny-lin is dropped on
  // Windows, which leaves four entries.
  EXPECT_EQ(ids(*win), (std::vector<std::string>{"files:allow-lines", "files:allow-next", "files:scope-app", "files:deny-win"}));
  const auto lin = resolve_reference(c, "files:default", Platform::linux_desktop);
  ASSERT_TRUE(lin.ok());
  // On Linux the filtering reverses, so deny-lin comes last and deny-win is absent.
  EXPECT_EQ(ids(*lin).back(), "files:deny-lin");
}

TEST(Resolve, UmbrellaReachesOnlyTheCoreDefaults) {
  const auto c = sample_catalog();
  const auto sets = reached_default_sets(c, "core:default");
  ASSERT_TRUE(sets.ok());
  // The umbrella comes first, then its members in the order listed.
  EXPECT_EQ(*sets, (std::vector<std::string>{"core:default", "core:event:default", "core:window:default"}));
  const auto perms = resolve_reference(c, "core:default", Platform::windows);
  ASSERT_TRUE(perms.ok());
  // Only the permissions named by the two default sets are reached, so allow-close and deny-close
  // of core:window are not.
  EXPECT_EQ(ids(*perms), (std::vector<std::string>{"core:event:allow-listen", "core:window:allow-title"}));
}

TEST(Resolve, CyclesEndAndUnknownReferencesFail) {
  const auto c = sample_catalog();
  const auto loop = resolve_reference(c, "files:loop-a", Platform::windows);
  ASSERT_TRUE(loop.ok());
  // loop-a goes to loop-b, which leads back to the already visited loop-a and stops there; loop-a
  // then adds allow-next.
  EXPECT_EQ(ids(*loop), (std::vector<std::string>{"files:allow-next"}));
  // These cover an unknown feature, an unknown set, a missing identifier, an empty identifier and
  // an empty feature.
  for (std::string bad : {"nosuch:default", "files:nosuch", "files", "core:window:", ":x"}) {
    EXPECT_FALSE(resolve_reference(c, bad, Platform::windows).ok()) << bad;
  }
}

TEST(ResolveGrants, OneGrantPerReachingPermissionAndScopesByFeature) {
  const auto c = sample_catalog();
  Capability cap;
  cap.windows = {"main", "second"};
  cap.permissions = {{"core:default", std::nullopt},
                     {"core:window:allow-title", std::nullopt},
                     {"files:default", std::nullopt},
                     {"core:window:allow-close", FeatureScope{{nlohmann::json{{"url", "x"}}}, {}}},
                     {"core:window:deny-close", std::nullopt}};
  const auto g = resolve_grants(c, {cap}, Platform::windows);
  ASSERT_TRUE(g.ok()) << g.error();
  std::map<std::string, std::size_t> counts;
  for (const auto& [key, list] : g->allowed) counts[key] = list.size();
  // Counts trace: window|title comes once through core:default and once from the direct
  // allow-title. files|next comes through allow-lines and allow-next. Keys drop the "core:"
  // prefix, so core:window becomes plugin:window.
  EXPECT_EQ(counts, (std::map<std::string, std::size_t>{{"plugin:event|listen", 1},
                                                        {"plugin:window|title", 2},
                                                        {"plugin:window|close", 1},
                                                        {"plugin:files|lines", 1},
                                                        {"plugin:files|next", 2}}));
  // 1 + 2 + 1 + 1 + 2 = 7 grants across the five commands.
  EXPECT_EQ(g->allowed_grant_count(), 7u);
  const auto& close = g->allowed.at("plugin:window|close").front();
  // The inline scope on allow-close is stored under id 1 in command_scopes. The grant takes both
  // windows of the capability and a local origin, because the capability names no remote URL.
  EXPECT_EQ(close.scope, std::optional<std::uint64_t>(1));
  EXPECT_EQ(close.windows.size(), 2u);
  EXPECT_TRUE(close.origin.is_local());
  EXPECT_EQ(g->command_scopes.size(), 1u);
  // deny-close gives the single denial.
  EXPECT_EQ(g->denied.size(), 1u);
  ASSERT_EQ(g->feature_scopes.size(), 1u);
  // Scope-only permissions are merged by feature. deny-lin is absent because it is filtered out on
  // Windows.
  EXPECT_EQ(g->feature_scopes.at("files"),
            (FeatureScope{{path("$APPDATA"), path("$APPDATA/**")}, {path("$APPDATA/win/**")}}));
}

TEST(ResolveGrants, RemoteCapabilityGrantsRemotePagesOnly) {
  const auto c = sample_catalog();
  // The capability's URL pattern makes its grants apply to remote pages only.
  Capability cap{{"main"}, {}, "https://docs.example.org/*", {{"core:window:allow-close", std::nullopt}}};
  const auto g = resolve_grants(c, {cap}, Platform::windows);
  ASSERT_TRUE(g.ok());
  const auto& grant = g->allowed.at("plugin:window|close").front();
  // A default PageOrigin is refused by the remote grant.
  EXPECT_FALSE(PageOrigin{}.matches(grant.origin));
  EXPECT_TRUE((PageOrigin{false, "https://docs.example.org/x"}).matches(grant.origin));
  cap.permissions = {{"core:window:nosuch", std::nullopt}};
  // One unknown permission reference makes the whole resolution fail, not just that entry.
  EXPECT_FALSE(resolve_grants(c, {cap}, Platform::windows).ok());
}

// The host's own definitions: per feature, permissions split into
// allow-only / deny-only / scope-only / empty, named sets, default-set members.
struct FeatureShape {
  std::string key;
  // Expected counts, in the same order as the rows of the table below.
  std::size_t permissions, allow, deny, scope_only, empty, sets, default_members;
};

void PrintTo(const FeatureShape& s, std::ostream* os) { *os << s.key; }

class HostFeature : public testing::TestWithParam<FeatureShape> {};

TEST_P(HostFeature, HasItsShape) {
  const auto& want = GetParam();
  const auto f = host_feature(want.key);
  ASSERT_TRUE(f.ok()) << f.error();
  // The total and set counts come straight from the feature; the four category counts are built by
  // the loop.
  FeatureShape got{want.key, f->permissions.size(), 0, 0, 0, 0, f->sets.size(), 0};
  for (const auto& [id, p] : f->permissions) {
    EXPECT_EQ(id, p.identifier);
    EXPECT_FALSE(p.description.has_value());
    // A permission counts as scoped when it has either scope list at all, even an empty one.
    const bool scoped = p.scope_allow || p.scope_deny;
    // A permission that has both allow and deny commands, or commands plus a scope, falls in no
    // bucket. For fs, 33 + 27 + 77 + 1 = 138, so every fs permission is classified.
    if (!p.allow.empty() && p.deny.empty() && !scoped) ++got.allow;
    else if (p.allow.empty() && !p.deny.empty() && !scoped) ++got.deny;
    else if (p.allow.empty() && p.deny.empty() && scoped) ++got.scope_only;
    else if (p.allow.empty() && p.deny.empty()) ++got.empty;
  }
  ASSERT_TRUE(f->default_set.has_value());
  EXPECT_EQ(f->default_set->identifier, "default");
  got.default_members = f->default_set->members.size();
  // Tying the fields compares all counts in one assertion, leaving out the key.
  EXPECT_EQ(std::tie(got.permissions, got.allow, got.deny, got.scope_only, got.empty, got.sets, got.default_members),
            std::tie(want.permissions, want.allow, want.deny, want.scope_only, want.empty, want.sets,
                     want.default_members));
}

// core has no permissions of its own but nine default members, since it works only as an umbrella.
INSTANTIATE_TEST_SUITE_P(
    Table, HostFeature,
    testing::Values(FeatureShape{"core", 0, 0, 0, 0, 0, 0, 9}, FeatureShape{"core:app", 30, 15, 15, 0, 0, 0, 8},
                    FeatureShape{"core:event", 8, 4, 4, 0, 0, 0, 4}, FeatureShape{"core:image", 10, 5, 5, 0, 0, 0, 5},
                    FeatureShape{"core:menu", 44, 22, 22, 0, 0, 0, 22}, FeatureShape{"core:path", 16, 8, 8, 0, 0, 0, 8},
                    FeatureShape{"core:resources", 2, 1, 1, 0, 0, 0, 1}, FeatureShape{"core:tray", 24, 12, 12, 0, 0, 0, 12},
                    FeatureShape{"core:webview", 36, 18, 18, 0, 0, 0, 4},
                    FeatureShape{"core:window", 156, 78, 78, 0, 0, 0, 28}, FeatureShape{"dialog", 10, 5, 5, 0, 0, 0, 3},
                    FeatureShape{"fs", 138, 33, 27, 77, 1, 153, 3}, FeatureShape{"http", 10, 5, 5, 0, 0, 0, 5},
                    FeatureShape{"log", 2, 1, 1, 0, 0, 0, 1}, FeatureShape{"notification", 32, 16, 16, 0, 0, 0, 16},
                    FeatureShape{"opener", 7, 3, 3, 1, 0, 0, 3}, FeatureShape{"websocket", 4, 2, 2, 0, 0, 0, 2}),
    [](const auto& info) {
      std::string n = info.param.key;
      // Colons are replaced with underscores so that each key yields a valid test name.
      for (char& ch : n) if (ch == ':') ch = '_';
      return n;
    });

TEST(HostPermissions, EveryKeyIsDefinedAndUnknownKeysFail) {
  const auto keys = host_feature_keys();
  // Seventeen keys, one per row of the HostFeature table.
  EXPECT_EQ(keys.size(), 17u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  const auto catalog = host_catalog(keys);
  ASSERT_TRUE(catalog.ok()) << catalog.error();
  // Every member of every set resolves.
  for (const auto& [key, feature] : *catalog) {
    // Defaults are resolved on Windows and named sets on Linux, so each platform filter is
    // exercised.
    EXPECT_TRUE(resolve_reference(*catalog, key + ":default", Platform::windows).ok()) << key;
    for (const auto& [id, set] : feature.sets) {
      EXPECT_TRUE(resolve_reference(*catalog, key + ":" + id, Platform::linux_desktop).ok()) << key << ":" << id;
    }
  }
  EXPECT_FALSE(host_feature("shell").ok());
}

TEST(HostPermissions, PermissionNamesFollowTheirCommand) {
  const auto f = host_feature("core:window");
  ASSERT_TRUE(f.ok());
  // A permission name is the command in kebab case with an allow- or deny- prefix, for example
  // set_focus becomes allow-set-focus.
  EXPECT_EQ(f->permissions.at("allow-set-focus").allow, std::vector<std::string>{"set_focus"});
  EXPECT_EQ(f->permissions.at("deny-internal-toggle-maximize").deny, std::vector<std::string>{"internal_toggle_maximize"});
  const auto d = host_feature("dialog");
  ASSERT_TRUE(d.ok());
  for (const char* id : {"allow-ask", "allow-confirm", "allow-message"}) {
    // ask, confirm and message are three permissions that all grant the single "message" command.
    EXPECT_EQ(d->permissions.at(id).allow, std::vector<std::string>{"message"}) << id;
  }
}

}  // namespace
}  // namespace host::acl
