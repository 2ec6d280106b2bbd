/*
 * Checks the permission catalog, the resolved capability grants and the authority built from both
 * against sigilbox's configuration. The catalog and the grants are each built once and shared by
 * every test. The grant table below is the expected command set per module. kTwice names the
 * window commands granted twice, once through the core set and once through the window default set
 * named again. The gate tests run calls through a host::acl::Authority to see which commands and
 * windows pass, and to confirm that the opener's only URL is the issue-report page.
 */
#include <gtest/gtest.h>

#include <set>

#include "host/acl/scope.h"
#include "korvo/platform/links.h"
#include "sigilbox/config/app_context.h"

namespace sigilbox::config {
namespace {

using host::acl::Caller;
using korvo::platform::issue_report_url;
using host::acl::PageOrigin;
using nlohmann::json;

using host::appconfig::expect;

// Built on first use and kept; expect unwraps the Result, and its label names what failed to
// build.
const host::acl::PermissionCatalog& catalog() {
  static const auto c = expect(permission_catalog(constants()), "permission catalog");
  return c;
}

// Resolved against that same catalog, so the grant counts below depend on its permissions.
const host::acl::CapabilityGrants& grants() {
  static const auto g = expect(capability_grants(constants(), catalog()), "capability grants");
  return g;
}

// The window commands that hold a second grant (the window default set, named
// twice).
const std::set<std::string> kTwice = {
    "activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
    "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
    "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
    "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
    "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"};

// The host commands windows "certificate-creation" and "main" may call, per module.
const std::map<std::string, std::set<std::string>> kGrantTable = [] {
  // The keys are module names as split_command_key returns them, without the core: prefix. The
  // sizes add up to 108: app 8, dialog 3, event 4, image 5, menu 22, opener 1, path 8, resources
  // 1, tray 12, webview 4 and window 40.
  std::map<std::string, std::set<std::string>> t = {
      {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
               "supports_multiple_windows", "host_version", "version"}},
      {"dialog", {"message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
                "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
                "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                "set_text", "text"}},
      {"opener", {"open_url"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                "resolve_directory"}},
      {"resources", {"close"}},
      {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
                "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
                "set_visible"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window", {"close", "hide", "maximize", "minimize", "set_position", "set_size", "set_title", "show",
                  "start_dragging", "toggle_maximize", "unmaximize", "unminimize"}},
  };
  // The 28 doubly granted commands join the 12 named ones, which makes window 40.
  t["window"].insert(kTwice.begin(), kTwice.end());
  return t;
}();

TEST(Catalog, HasTheHostsFamiliesAndThreeExtensions) {
  // Permissions per feature; every one but the umbrella's is an allow/deny pair
  // per command, the opener's default URL permission besides.
  const std::map<std::string, std::size_t> kPermissions = {
      {"core", 0},          {"core:app", 30},     {"core:event", 8},  {"core:image", 10}, {"core:menu", 44},
      {"core:path", 16},    {"core:resources", 2}, {"core:tray", 24}, {"core:webview", 36},
      {"core:window", 156}, {"dialog", 10},       {"log", 2},         {"opener", 7}};
  const auto& c = catalog();
  std::map<std::string, std::size_t> got;
  std::size_t total = 0;
  for (const auto& [key, feature] : c) {
    got[key] = feature.permissions.size();
    total += feature.permissions.size();
    // Every feature has a default set and no other named set.
    ASSERT_TRUE(feature.default_set.has_value()) << key;
    EXPECT_TRUE(feature.sets.empty()) << key;
    for (const auto& [id, p] : feature.permissions) {
      EXPECT_FALSE(p.description.has_value()) << id;
      EXPECT_TRUE(id.starts_with("allow-") || id.starts_with("deny-")) << id;
      // The opener's default URL permission is exempt from the one-command rule, which is why
      // opener has 7 permissions, an odd count.
      if (id == "allow-default-urls") continue;
      EXPECT_EQ(p.allow.size() + p.deny.size(), 1u) << key << " " << id;
    }
  }
  EXPECT_EQ(got, kPermissions);
  // The sum of the map above: 30 + 8 + 10 + 44 + 16 + 2 + 24 + 36 + 156 + 10 + 2 + 7 = 345.
  EXPECT_EQ(total, 345u);

  // opener:default would allow reveal_item_in_dir and four broad URL patterns. It is not among the
  // granted default sets, so none of this reaches the windows, and the gate test refuses
  // reveal_item_in_dir.
  const auto opener = host::acl::resolve_reference(c, "opener:default", host::acl::Platform::linux_desktop);
  ASSERT_TRUE(opener.ok()) << opener.error();
  std::set<std::string> commands;
  std::vector<json> urls;
  for (const auto& r : *opener) {
    commands.insert(r.permission->allow.begin(), r.permission->allow.end());
    if (r.permission->scope_allow) urls.insert(urls.end(), r.permission->scope_allow->begin(), r.permission->scope_allow->end());
  }
  EXPECT_EQ(commands, (std::set<std::string>{"open_url", "reveal_item_in_dir"}));
  EXPECT_EQ(urls, (std::vector<json>{{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}}));
  // The result is a vector, so the order of the members counts too.
  EXPECT_EQ(c.at("dialog").default_set->members,
            (std::vector<std::string>{"allow-message", "allow-save", "allow-open"}));

  const auto sets = host::acl::reached_default_sets(c, "core:default");
  ASSERT_TRUE(sets.ok()) << sets.error();
  // Ten sets, as many as core and its nine core: features in the catalog.
  EXPECT_EQ(sets->size(), 10u);
}

TEST(CapabilityGrants, AreExactlyTheGrantTable) {
  const auto& g = grants();
  std::map<std::string, std::set<std::string>> got;
  for (const auto& [key, list] : g.allowed) {
    // A key such as plugin:window|close splits into feature window and command close; a key that
    // does not split fails the test.
    const auto name = host::acl::split_command_key(key);
    ASSERT_TRUE(name.has_value()) << key;
    got[std::string(name->feature)].insert(std::string(name->command));
    const bool twice = name->feature == "window" && kTwice.contains(std::string(name->command));
    EXPECT_EQ(list.size(), twice ? 2u : 1u) << key;
    for (const auto& grant : list) {
      ASSERT_EQ(grant.windows.size(), 2u);
      EXPECT_EQ(grant.windows[0].pattern(), "certificate-creation");
      EXPECT_EQ(grant.windows[1].pattern(), "main");
      EXPECT_TRUE(grant.webviews.empty());
      EXPECT_TRUE(grant.origin.is_local());
      // Only the opener's open_url grant carries a scope, with id 1; every other grant is
      // unscoped.
      EXPECT_EQ(grant.scope, key == "plugin:opener|open_url" ? std::optional<std::uint64_t>(1) : std::nullopt) << key;
    }
  }
  EXPECT_EQ(got, kGrantTable);
  EXPECT_EQ(g.allowed.size(), 108u);
  // 108 keys with one grant each, plus a second grant for each of the 28 in kTwice, gives 136.
  EXPECT_EQ(g.allowed_grant_count(), 136u);
  EXPECT_TRUE(g.denied.empty());
  EXPECT_TRUE(g.feature_scopes.empty());
  ASSERT_EQ(g.command_scopes.size(), 1u);
  // Scope 1 holds exactly the issue-report address as its one allowed URL, with nothing denied.
  EXPECT_EQ(g.command_scopes.at(1), (host::acl::FeatureScope{{json{{"url", std::string(issue_report_url())}}}, {}}));
}

// One call to check: admitted is the expected outcome, and setting local to false sends the call
// from a remote page origin.
struct Call {
  std::string command;
  std::string window;
  bool admitted;
  bool local = true;
};

TEST(Gate, ThePagesCommandsPassAndOthersAreRefused) {
  const host::acl::Authority authority(catalog(), grants());
  std::vector<Call> calls;
  // What the pages call, from either window.
  for (const char* window : {"main", "certificate-creation"}) {
    for (const char* command :
         {"plugin:opener|open_url", "plugin:dialog|open", "plugin:event|listen", "plugin:event|unlisten",
          "plugin:event|emit_to", "plugin:window|is_maximized", "plugin:window|minimize",
          "plugin:window|toggle_maximize", "plugin:window|close", "plugin:window|start_dragging",
          "plugin:window|internal_toggle_maximize", "get_profiles", "create_certificate_window"}) {
      calls.push_back({command, window, true});
    }
    for (const char* command :
         {"plugin:window|set_fullscreen", "plugin:window|create", "plugin:window|destroy", "plugin:window|center",
          "plugin:app|default_window_icon", "plugin:opener|open_path", "plugin:opener|reveal_item_in_dir",
          "plugin:dialog|ask", "plugin:log|log", "plugin:webview|create_webview_window", "plugin:fs|read_file"}) {
      calls.push_back({command, window, false});
    }
  }
  // Edge cases. A window with no grant is refused plugin commands, yet get_profiles, which has no
  // plugin: prefix, passes from it. Window names match exactly and case-sensitively, so Main and
  // main-2 fail. A remote origin is refused even commands that are granted to main.
  calls.insert(calls.end(), {
                                {"plugin:window|close", "settings", false},
                                {"plugin:event|listen", "Main", false},
                                {"plugin:window|close", "main-2", false},
                                {"get_profiles", "settings", true},
                                {"get_profiles", "main", false, false},
                                {"plugin:window|close", "main", false, false},
                            });
  for (const auto& c : calls) {
    // Local calls carry an empty origin text and remote ones an outside address.
    const PageOrigin origin{c.local, c.local ? "" : "https://example.org/"};
    // The window label is passed as the webview label too.
    const auto r = authority.check(c.command, Caller{c.window, c.window, origin});
    EXPECT_EQ(r.ok(), c.admitted) << c.command << " from " << c.window << (c.local ? "" : " (remote)");
    if (!r.ok()) {
      // Each refusal here gives the same message, whatever its cause.
      EXPECT_EQ(r.error(), "Command " + c.command + " not allowed by ACL");
    }
  }
}

TEST(Gate, TheOpenerOpensOnlyTheIssueReportPage) {
  // The front ends open the same address, from the same source (their tests pin it too).
  EXPECT_EQ(issue_report_url(), "https://issues.korvo.example/korvo-sdk/issues/new");
  const host::acl::Authority authority(catalog(), grants());
  for (const char* window : {"main", "certificate-creation"}) {
    // The default-constructed origin is admitted, and the check hands back the command's scope.
    const auto scope = authority.check("plugin:opener|open_url", Caller{window, window, PageOrigin{}});
    ASSERT_TRUE(scope.ok()) << window;
    const host::acl::UrlScope urls(*scope);
    EXPECT_TRUE(urls.check_open(issue_report_url()).ok());
    const std::string issue(issue_report_url());
    // These are refused: the host's root, the address with a query, the address with a trailing
    // slash, the address over http (substr(5) drops the https, so only the scheme changes), and a
    // mailto address that opener:default would have allowed.
    for (const std::string& other : {std::string("https://issues.korvo.example/"), issue + "?title=x", issue + "/",
                                     std::string("http") + issue.substr(5), std::string("mailto:someone@example.org")}) {
      const auto r = urls.check_open(other);
      ASSERT_FALSE(r.ok()) << other;
      EXPECT_EQ(r.error(), "Not allowed to open url " + other);
    }
  }
}

}  // namespace
}  // namespace sigilbox::config
