/*
 * Pins stowline's permission catalog and the grants resolved from it for Windows. It then checks
 * what the resulting Authority admits: which commands, from which window labels, and which URLs
 * and paths the granted scopes let through. catalog() and grants() each build their value once,
 * and grants() calls catalog() itself, so a test may call either one first. kGrantTable and the
 * kFs lists are the expected outcome and are compared whole, so any change to the granted sets in
 * grants.cpp must be mirrored here.
 */
#include <gtest/gtest.h>

#include <set>

#include "host/acl/scope.h"
#include "korvo/platform/links.h"
#include "stowline/config/app_context.h"

namespace stowline::config {
namespace {

using host::acl::Caller;
using host::acl::PageOrigin;
using host::acl::Platform;
using nlohmann::json;

const host::acl::PermissionCatalog& catalog() {
  // EXPECT is used rather than ASSERT because gtest's ASSERT macros can only be used in functions
  // that return void, and this lambda returns the catalog. A failure is reported against whichever
  // test first calls catalog().
  static const auto c = [] {
    auto r = permission_catalog(constants());
    EXPECT_TRUE(r.ok()) << r.error();
    return std::move(r).value();
  }();
  return c;
}

const host::acl::CapabilityGrants& grants() {
  static const auto g = [] {
    // The grants are resolved from catalog(), so whichever test runs first builds both values.
    auto r = capability_grants(constants(), catalog());
    EXPECT_TRUE(r.ok()) << r.error();
    return std::move(r).value();
  }();
  return g;
}

// The host commands windows "main" and "repository" may call, per feature.
const std::map<std::string, std::set<std::string>> kGrantTable = {
    {"window",
     {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
      "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
      "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title",
      "theme", "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position",
      "activity_name", "scene_identifier", "internal_toggle_maximize", "center", "close", "create", "maximize",
      "minimize", "set_enabled", "set_focus", "set_position", "start_dragging", "unmaximize"}},
    {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools",
                 "create_webview_window"}},
    {"app", {"version", "name", "host_version", "identifier", "bundle_type", "register_listener", "remove_listener",
             "supports_multiple_windows"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"menu", {"new", "create_default", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
              "set_as_app_menu", "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp",
              "text", "set_text", "is_enabled", "set_enabled", "set_accelerator", "is_checked", "set_checked",
              "set_icon"}},
    {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
    {"resources", {"close"}},
    {"tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
              "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
              "set_show_menu_on_left_click"}},
    {"dialog", {"open", "save", "message"}},
    {"fs", {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
            "read_text_file_lines_next"}},
    {"http", {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"}},
    {"notification", {"is_permission_granted", "request_permission", "permission_state", "check_permissions",
                      "notify", "show", "batch", "cancel", "get_pending", "get_active", "remove_active",
                      "register_action_types", "register_listener", "list_channels", "create_channel",
                      "delete_channel"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"websocket", {"connect", "send"}},
};

// Scope entries are one-key JSON objects, the shape that the catalog test checks with e.size() ==
// 1.
json path(std::string p) { return {{"path", std::move(p)}}; }
json url(std::string u) { return {{"url", std::move(u)}}; }

const std::vector<json> kFsAllowed = {
    path("$APPCONFIG"), path("$APPDATA"),      path("$APPLOCALDATA"),    path("$APPCACHE"),
    path("$APPLOG"),    path("$APPCONFIG"),    path("$APPCONFIG/**"),    path("$APPDATA"),
    path("$APPDATA/**"), path("$APPLOCALDATA"), path("$APPLOCALDATA/**"), path("$APPCACHE"),
    path("$APPCACHE/**"), path("$APPLOG"),     path("$APPLOG/**")};
// On Windows the only fs denial is the web view's data folder under the local data directory.
const std::vector<json> kFsDenied = {path("$APPLOCALDATA/EBWebView/**")};

TEST(Catalog, HasTheHostsFeaturesAndNothingOfTheProgram) {
  const auto& c = catalog();
  // The counters total, across all features, the permissions, the sets, the default sets and the
  // scope entries of each kind.
  std::size_t permissions = 0, sets = 0, defaults = 0, allowed_paths = 0, denied_paths = 0, urls = 0;
  std::set<std::uint8_t> platforms;
  for (const auto& [key, feature] : c) {
    permissions += feature.permissions.size();
    sets += feature.sets.size();
    // Every feature must have a default set, so defaults ends up equal to the feature count.
    ASSERT_TRUE(feature.default_set.has_value()) << key;
    EXPECT_EQ(feature.default_set->identifier, "default");
    EXPECT_EQ(feature.default_set->description, "");
    EXPECT_FALSE(feature.scope_schema.has_value());
    ++defaults;
    for (const auto& [id, set] : feature.sets) EXPECT_EQ(set.description, "") << id;
    for (const auto& [id, p] : feature.permissions) {
      EXPECT_FALSE(p.description.has_value()) << id;
      EXPECT_EQ(p.number, 0u);
      // Both scope lists are optional, and a missing list is skipped. A url entry counts as a URL
      // whichever list holds it. Any other entry counts as an allowed or a denied path, depending
      // on its list.
      for (const auto* list : {&p.scope_allow, &p.scope_deny}) {
        if (!*list) continue;
        for (const json& e : **list) {
          ASSERT_EQ(e.size(), 1u);
          if (e.contains("url")) ++urls;
          else if (list == &p.scope_allow) ++allowed_paths;
          else ++denied_paths;
        }
      }
      // Permissions with no platform list add nothing to the set of platform codes.
      if (p.platforms) platforms.insert(p.platforms->begin(), p.platforms->end());
      // No catalog permission may allow install_sdk, one of the program's own commands, which is
      // what "nothing of the program" means in the test name.
      for (const auto& command : p.allow) EXPECT_NE(command, "install_sdk");
    }
  }
  EXPECT_EQ(c.size(), 17u);
  EXPECT_EQ(c.begin()->first, "core");
  EXPECT_EQ(permissions, 529u);
  EXPECT_EQ(sets, 153u);
  EXPECT_EQ(defaults, 17u);
  EXPECT_EQ(allowed_paths, 145u);
  EXPECT_EQ(denied_paths, 10u);
  EXPECT_EQ(urls, 4u);
  // 145 + 10 + 4 = 159 scope entries in the whole catalog.
  EXPECT_EQ(allowed_paths + denied_paths + urls, 159u);
  EXPECT_EQ(platforms, (std::set<std::uint8_t>{1, 2}));
}

TEST(Catalog, FileSystemDefaultSetResolvesToItsGrants) {
  // Collects every permission that the fs default set reaches, concatenating the commands and the
  // scope lists in the order they are reached.
  const auto reached = host::acl::resolve_reference(catalog(), "fs:default", Platform::windows);
  ASSERT_TRUE(reached.ok()) << reached.error();
  std::set<std::string> commands;
  std::vector<json> allowed, denied;
  for (const auto& r : *reached) {
    commands.insert(r.permission->allow.begin(), r.permission->allow.end());
    if (r.permission->scope_allow) allowed.insert(allowed.end(), r.permission->scope_allow->begin(), r.permission->scope_allow->end());
    if (r.permission->scope_deny) denied.insert(denied.end(), r.permission->scope_deny->begin(), r.permission->scope_deny->end());
  }
  EXPECT_EQ(commands, kGrantTable.at("fs"));
  EXPECT_EQ(allowed, kFsAllowed);
  EXPECT_EQ(denied, kFsDenied);

  // On Linux the other denial applies instead.
  const auto linux_reached = host::acl::resolve_reference(catalog(), "fs:default", Platform::linux_desktop);
  ASSERT_TRUE(linux_reached.ok());
  std::size_t linux_denied = 0;
  // A permission without a deny list adds 0 to the count.
  for (const auto& r : *linux_reached) linux_denied += r.permission->scope_deny ? r.permission->scope_deny->size() : 0;
  EXPECT_EQ(linux_denied, 9u);
}

TEST(Catalog, UmbrellaCoreSetReachesTheNineCoreDefaultSetsOnly) {
  // The expected list is in the resolver's reach order, not in alphabetical order: the umbrella
  // set comes first, then the nine core default sets.
  const auto sets = host::acl::reached_default_sets(catalog(), "core:default");
  ASSERT_TRUE(sets.ok()) << sets.error();
  EXPECT_EQ(*sets, (std::vector<std::string>{"core:default", "core:path:default", "core:event:default",
                                             "core:window:default", "core:webview:default", "core:app:default",
                                             "core:image:default", "core:resources:default", "core:menu:default",
                                             "core:tray:default"}));
}

TEST(CapabilityGrants, AreExactlyTheGrantTable) {
  const auto& g = grants();
  std::map<std::string, std::set<std::string>> got;
  for (const auto& [key, list] : g.allowed) {
    // Each allowed key splits into a feature and a command; for example,
    // plugin:window|is_maximized gives window and is_maximized. The map got rebuilds the grant
    // table from the keys.
    const auto name = host::acl::split_command_key(key);
    ASSERT_TRUE(name.has_value()) << key;
    got[std::string(name->feature)].insert(std::string(name->command));
    // Only two keys are granted twice: is_maximized, which is both in the window default set and
    // in the explicit command list, and read_text_file_lines_next. That makes 136 + 2 * 2 = 140
    // grants over the 138 keys.
    EXPECT_EQ(list.size(), key == "plugin:window|is_maximized" || key == "plugin:fs|read_text_file_lines_next" ? 2u : 1u)
        << key;
    for (const host::acl::CommandGrant& grant : list) {
      // Every grant applies exactly to the windows main and repository, in that order. It names no
      // webview, admits only a local origin and carries no per-command scope.
      ASSERT_EQ(grant.windows.size(), 2u);
      EXPECT_EQ(grant.windows[0].pattern(), "main");
      EXPECT_EQ(grant.windows[1].pattern(), "repository");
      EXPECT_TRUE(grant.webviews.empty());
      EXPECT_TRUE(grant.origin.is_local());
      EXPECT_FALSE(grant.scope.has_value());
    }
  }
  EXPECT_EQ(got, kGrantTable);
  EXPECT_EQ(g.allowed.size(), 138u);
  EXPECT_EQ(g.allowed_grant_count(), 140u);
  EXPECT_TRUE(g.denied.empty());
  EXPECT_TRUE(g.command_scopes.empty());
  // Scopes are attached per feature, not per command, and only fs and opener carry one.
  ASSERT_EQ(g.feature_scopes.size(), 2u);
  EXPECT_EQ(g.feature_scopes.at("fs").allow, kFsAllowed);
  EXPECT_EQ(g.feature_scopes.at("fs").deny, kFsDenied);
  EXPECT_EQ(g.feature_scopes.at("opener"),
            (host::acl::FeatureScope{{url("mailto:*"), url("tel:*"), url("http://*"), url("https://*")}, {}}));
}

// One gate case: a command key, the window label the command is called from, and whether the
// authority must admit it.
struct Call {
  std::string command;
  std::string window;
  bool admitted;
};

TEST(Gate, FrontEndCommandsPassAndOthersAreRefused) {
  const host::acl::Authority authority(catalog(), grants());
  // Admitted cases are granted commands called from the two capability windows. Refused cases are
  // commands outside the grants, log commands, and granted commands called from a window outside
  // the capability, such as settings. The last entry has no plugin: prefix, and it is expected to
  // be admitted even from settings.
  const std::vector<Call> calls = {
      {"plugin:window|is_maximized", "main", true},        {"plugin:window|start_dragging", "repository", true},
      {"plugin:window|internal_toggle_maximize", "repository", true}, {"plugin:window|minimize", "main", true},
      {"plugin:window|maximize", "main", true},            {"plugin:window|unmaximize", "main", true},
      {"plugin:window|close", "repository", true},         {"plugin:window|outer_position", "main", true},
      {"plugin:window|outer_size", "main", true},          {"plugin:window|scale_factor", "main", true},
      {"plugin:window|set_focus", "main", true},           {"plugin:webview|create_webview_window", "main", true},
      {"plugin:event|listen", "repository", true},         {"plugin:event|unlisten", "repository", true},
      {"plugin:event|emit", "repository", true},           {"plugin:dialog|open", "repository", true},
      {"plugin:opener|open_url", "main", true},
      {"plugin:window|set_size", "main", false},           {"plugin:window|set_title", "repository", false},
      {"plugin:window|show", "main", false},               {"plugin:window|hide", "repository", false},
      {"plugin:webview|webview_close", "main", false},     {"plugin:opener|open_path", "main", false},
      {"plugin:log|log", "main", false},                   {"plugin:log|log", "repository", false},
      {"plugin:fs|write_file", "main", false},             {"plugin:event|listen", "settings", false},
      {"plugin:window|close", "settings", false},          {"get_installed_packages", "settings", true},
  };
  for (const auto& c : calls) {
    // The window label also serves as the webview label, together with a default page origin.
    const auto r = authority.check(c.command, Caller{c.window, c.window, PageOrigin{}});
    EXPECT_EQ(r.ok(), c.admitted) << c.command << " from " << c.window;
    if (!r.ok()) {
      // A refused command must produce exactly this error text, built from the command key.
      EXPECT_EQ(r.error(), "Command " + c.command + " not allowed by ACL");
    }
  }
}

TEST(Gate, ScopesOfTheGrantedFeatures) {
  const host::acl::Authority authority(catalog(), grants());
  const auto opener = authority.check("plugin:opener|open_url", Caller{"main", "main", PageOrigin{}});
  ASSERT_TRUE(opener.ok());
  // UrlScope reads the scope that the admitted check returns, here the opener's mailto, tel, http
  // and https patterns.
  const host::acl::UrlScope urls(*opener);
  EXPECT_TRUE(urls.admits("https://issues.example.org/new"));
  // The issue-report page, the one address sigilbox's opener admits too.
  EXPECT_TRUE(urls.check_open(korvo::platform::issue_report_url()).ok());
  // A file: address matches none of the four opener patterns.
  EXPECT_FALSE(urls.admits("file:///etc/passwd"));

  const auto http = authority.check("plugin:http|fetch", Caller{"main", "main", PageOrigin{}});
  ASSERT_TRUE(http.ok());
  // The fetch command itself is admitted, but this local server address falls outside the http
  // scope.
  EXPECT_FALSE(host::acl::UrlScope(*http).admits("http://127.0.0.1:12346/api/v1/sdk-install-status"));

  const auto fs = authority.check("plugin:fs|read_file", Caller{"repository", "repository", PageOrigin{}});
  ASSERT_TRUE(fs.ok());
  // A fixed environment: home is /home/dev and no variable is set. The expected paths below assume
  // the directories resolve under that home.
  host::acl::DirectoryEnvironment env;
  env.home = "/home/dev";
  env.getenv = [](std::string_view) { return std::nullopt; };
  // PathScope expands the $APP... variables of the fs scope against these directories.
  const host::acl::PathScope paths(*fs, host::acl::xdg_directories(std::string(kIdentifier), env));
  EXPECT_TRUE(paths.admits("/home/dev/.local/share/com.brevane.korvo.stowline/notes.txt"));
  // This file lies under an allowed directory but also inside EBWebView, which the deny pattern
  // covers, and the test expects the denial to win.
  EXPECT_FALSE(paths.admits("/home/dev/.local/share/com.brevane.korvo.stowline/EBWebView/Default/Cookies"));
  // This path lies outside every app directory.
  EXPECT_FALSE(paths.admits("/home/dev/.ssh/id_ed25519"));
}

TEST(Gate, SecondGrantsChangeNoDecision) {
  // Builds a copy of the grants trimmed to one grant per key. Every key is then tried from both
  // capability windows and from one window outside the capability, and the two authorities must
  // agree each time.
  host::acl::CapabilityGrants single = grants();
  for (auto& [key, list] : single.allowed) list.resize(1);
  const host::acl::Authority doubled(catalog(), grants()), once(catalog(), std::move(single));
  for (const auto& [key, list] : grants().allowed) {
    for (std::string label : {"main", "repository", "other"}) {
      const Caller caller{label, label, PageOrigin{}};
      EXPECT_EQ(doubled.check(key, caller).ok(), once.check(key, caller).ok()) << key << " " << label;
    }
  }
}

}  // namespace
}  // namespace stowline::config
