/*
 * Builds the host's permission features on demand from static tables. Most features come from a
 * command family: an allow and a deny permission per command word, plus a default set made of the
 * allow permissions of the default words. The core umbrella holds only a default set naming the
 * nine core default sets, and the opener adds a URL scope to its family. The file-system feature
 * adds command groups, path scope families per base directory with sets joining them, and
 * platform-bound deny scopes. host_catalog gathers the features for a list of keys and fails on
 * the first unknown one.
 */
#include "host/acl/host_permissions.h"

#include <algorithm>
#include <string>

#include "host/acl/directories.h"

namespace host::acl {

namespace {

using Words = std::vector<std::string_view>;

// A command family: each word gets an allow/deny pair naming the command of
// the same name (or its alias); the allow permissions of `defaults` form the
// default set, in that order.
struct Family {
  // Feature key the family's permissions are filed under.
  std::string_view key;
  // Words whose allow permissions form the default set, in this order.
  Words defaults;
  // Words that get an allow/deny pair but stay out of the default set.
  Words others = {};
  // Word-to-command pairs: a word listed here names the paired command instead of the command of
  // its own name.
  std::vector<std::pair<std::string_view, std::string_view>> aliases = {};
};

const std::vector<Family>& families() {
  // Built once on first use as a function-local static, then only read.
  static const std::vector<Family> table{
      {"core:app",
       {"version", "name", "host_version", "identifier", "bundle_type", "register_listener", "remove_listener",
        "supports_multiple_windows"},
       {"app_show", "app_hide", "fetch_data_store_identifiers", "remove_data_store", "default_window_icon",
        "set_app_theme", "set_dock_visibility"}},
      {"core:event", {"listen", "unlisten", "emit", "emit_to"}},
      {"core:image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"core:menu",
       {"new", "create_default", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
        "set_as_app_menu", "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp",
        "text", "set_text", "is_enabled", "set_enabled", "set_accelerator", "is_checked", "set_checked",
        "set_icon"}},
      {"core:path",
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
      {"core:resources", {"close"}},
      {"core:tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
        "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"}},
      {"core:webview",
       {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"},
       {"create_webview", "create_webview_window", "webview_close", "webview_hide", "webview_show",
        "set_webview_focus", "set_webview_position", "set_webview_size", "set_webview_zoom",
        "set_webview_background_color", "reparent", "clear_all_browsing_data", "set_webview_auto_resize",
        "print"}},
      {"core:window",
       {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
        "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
        "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title",
        "theme", "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors",
        "cursor_position", "activity_name", "scene_identifier", "internal_toggle_maximize"},
       {"center", "close", "create", "destroy", "hide", "maximize", "minimize", "request_user_attention",
        "set_always_on_bottom", "set_always_on_top", "set_background_color", "set_badge_count", "set_badge_label",
        "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon", "set_cursor_position",
        "set_cursor_visible", "set_decorations", "set_effects", "set_enabled", "set_focus", "set_focusable",
        "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size", "set_maximizable",
        "set_min_size", "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar",
        "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size", "set_size_constraints",
        "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style", "set_visible_on_all_workspaces",
        "show", "start_dragging", "start_resize_dragging", "toggle_maximize", "unmaximize", "unminimize"}},
      // ask and confirm are message boxes with other buttons.
      {"dialog", {"message", "save", "open"}, {"ask", "confirm"}, {{"ask", "message"}, {"confirm", "message"}}},
      {"http", {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"}},
      {"log", {"log"}},
      {"notification",
       {"is_permission_granted", "request_permission", "permission_state", "check_permissions", "notify", "show",
        "batch", "cancel", "get_pending", "get_active", "remove_active", "register_action_types",
        "register_listener", "list_channels", "create_channel", "delete_channel"}},
      {"opener", {"open_url", "reveal_item_in_dir"}, {"open_path"}},
      {"websocket", {"connect", "send"}},
  };
  return table;
}

// The core features in the order the umbrella's default set names them.
constexpr std::string_view kCoreOrder[] = {"path", "event", "window", "webview", "app",
                                           "image", "resources", "menu", "tray"};

// For example, "start_dragging" becomes "start-dragging".
std::string hyphenated(std::string_view word) {
  std::string s(word);
  std::replace(s.begin(), s.end(), '_', '-');
  return s;
}

std::string allow_id(std::string_view word) { return "allow-" + hyphenated(word); }
std::string deny_id(std::string_view word) { return "deny-" + hyphenated(word); }

CatalogPermission allowing(std::string id, std::vector<std::string> commands) {
  CatalogPermission p;
  p.identifier = std::move(id);
  p.allow = std::move(commands);
  return p;
}

CatalogPermission denying(std::string id, std::vector<std::string> commands) {
  CatalogPermission p;
  p.identifier = std::move(id);
  p.deny = std::move(commands);
  return p;
}

// A permission with scope entries and no commands.
CatalogPermission scoped(std::string id, std::optional<std::vector<nlohmann::json>> allow,
                         std::optional<std::vector<nlohmann::json>> deny = std::nullopt,
                         std::optional<Platform> only_on = std::nullopt) {
  CatalogPermission p;
  p.identifier = std::move(id);
  p.scope_allow = std::move(allow);
  p.scope_deny = std::move(deny);
  // Without a platform the permission applies everywhere; with one, the walker skips it on every
  // other platform.
  if (only_on) p.platforms = std::vector<std::uint8_t>{static_cast<std::uint8_t>(*only_on)};
  return p;
}

void add_permission(CatalogFeature& f, CatalogPermission p) {
  const std::string id = p.identifier;
  // emplace leaves an existing permission in place when an identifier repeats, so the first one
  // added wins.
  f.permissions.emplace(id, std::move(p));
}

void add_set(CatalogFeature& f, std::string identifier, std::vector<std::string> members) {
  // Copied first, because the set built below takes identifier by move before emplace receives its
  // key.
  const std::string id = identifier;
  f.sets.emplace(id, CatalogPermissionSet{std::move(identifier), "", std::move(members)});
}

CatalogPermissionSet default_set(std::vector<std::string> members) {
  return CatalogPermissionSet{std::string(kDefaultSet), "", std::move(members)};
}

void add_pair(CatalogFeature& f, std::string_view word, std::vector<std::string> commands) {
  add_permission(f, allowing(allow_id(word), commands));
  add_permission(f, denying(deny_id(word), std::move(commands)));
}

CatalogFeature family_feature(const Family& fam) {
  CatalogFeature f;
  std::vector<std::string> members;
  // Default words are walked before the others, and only default words add their allow permission
  // to the default set, in table order.
  for (const Words* words : {&fam.defaults, &fam.others}) {
    for (std::string_view word : *words) {
      std::string_view command = word;
      for (const auto& [alias, target] : fam.aliases) {
        // An aliased word names its target command. In "dialog", allow-ask allows
        // "plugin:dialog|message", the same command that allow-message allows.
        if (alias == word) command = target;
      }
      add_pair(f, word, {std::string(command)});
      if (words == &fam.defaults) members.push_back(allow_id(word));
    }
  }
  f.default_set = default_set(std::move(members));
  return f;
}

CatalogFeature core_umbrella() {
  CatalogFeature f;
  std::vector<std::string> members;
  // Members are fully qualified, such as the path feature's default set under "core:path", so the
  // walker follows them into the other core features.
  for (std::string_view word : kCoreOrder) members.push_back("core:" + std::string(word) + ":" + std::string(kDefaultSet));
  f.default_set = default_set(std::move(members));
  return f;
}

nlohmann::json entry(std::string_view member, std::string value) { return nlohmann::json{{member, std::move(value)}}; }

CatalogFeature opener_feature(const Family& fam) {
  CatalogFeature f = family_feature(fam);
  const std::string urls = "allow-default-urls";
  std::vector<nlohmann::json> entries;
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) entries.push_back(entry("url", pattern));
  add_permission(f, scoped(urls, std::move(entries)));
  // The URL scope joins the default set after the allow permissions of open_url and
  // reveal_item_in_dir. open_path gets a pair but stays out of the default set.
  f.default_set->members.push_back(urls);
  return f;
}

// ---- file system ----

const Words kFsCommands = {
    "copy_file", "create", "exists", "fstat", "fsync", "ftruncate", "lstat", "mkdir", "open",
    "read", "read_dir", "read_file", "read_link", "read_text_file", "read_text_file_lines",
    "read_text_file_lines_next", "remove", "rename", "seek", "size", "stat", "truncate", "unwatch",
    "watch", "write", "write_file", "write_text_file"};

// Commands a single allow permission brings along with its own.
const std::vector<std::pair<std::string_view, Words>> kFsAlsoAllowed = {
    {"write_file", {"open", "write"}},
    {"read_text_file_lines", {"read_text_file_lines_next"}},
};

const Words kReadMeta = {"exists", "fstat", "lstat", "read_link", "size", "stat"};
const Words kReadDirs = {"exists", "fstat", "lstat", "read_dir", "stat"};
const Words kReadFiles = {"exists", "fstat", "lstat", "open", "read", "read_file", "read_text_file",
                          "read_text_file_lines", "read_text_file_lines_next", "seek", "stat"};
const Words kWriteFiles = {"copy_file", "create", "ftruncate", "remove", "rename",
                           "truncate", "write", "write_file", "write_text_file"};

std::vector<std::string> joined(std::initializer_list<const Words*> lists) {
  std::vector<std::string> out;
  for (const Words* l : lists) {
    for (std::string_view w : *l) {
      // Duplicates are dropped and the union is sorted, so read-all lists shared commands such as
      // exists or stat only once.
      if (std::find(out.begin(), out.end(), w) == out.end()) out.emplace_back(w);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A scope family: the directories whose entries its three variants list.
struct DirFamily {
  std::string name;
  std::vector<std::string_view> variables;
};

std::vector<DirFamily> dir_families() {
  const Words app = {"APPCONFIG", "APPDATA", "APPLOCALDATA", "APPCACHE", "APPLOG"};
  // The app family groups the five application directories; every base directory then gets a
  // family of its own.
  std::vector<DirFamily> out{{"app", {app.begin(), app.end()}}};
  for (const auto& [dir, variable] : kBaseDirectories) {
    std::string name(variable);
    // Shifts letters 'A' to 'Z' to lower case, so a variable written in capitals gives a family of
    // the same name in small letters.
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(c - 'A' + 'a'); });
    out.push_back({std::move(name), {variable}});
  }
  return out;
}

struct Variant {
  std::string_view suffix;        // of "scope-<family>"
  std::vector<std::string_view> below;  // what follows each "$DIR"; "" for the directory itself
};

// Plain covers a directory and its direct children, index covers the directory alone, and
// recursive covers the directory and everything below it.
const Variant kPlain{"", {"", "/*"}};
const Variant kIndex{"-index", {""}};
const Variant kRecursive{"-recursive", {"", "/**"}};

CatalogFeature fs_feature() {
  CatalogFeature f;
  for (std::string_view command : kFsCommands) {
    std::vector<std::string> allowed{std::string(command)};
    for (const auto& [word, extra] : kFsAlsoAllowed) {
      if (word == command) allowed.insert(allowed.end(), extra.begin(), extra.end());
    }
    add_permission(f, allowing(allow_id(command), std::move(allowed)));
    add_permission(f, denying(deny_id(command), {std::string(command)}));
  }

  const Words kMakeDirs = {"mkdir"};
  const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
      {"read-all", joined({&kReadMeta, &kReadDirs, &kReadFiles})},
      {"read-dirs", joined({&kReadDirs})},
      {"read-files", joined({&kReadFiles})},
      {"read-meta", joined({&kReadMeta})},
      {"write-all", joined({&kWriteFiles, &kMakeDirs})},
      {"write-files", joined({&kWriteFiles})},
  };
  for (const auto& [id, commands] : groups) add_permission(f, allowing(id, commands));

  // Scope families and the sets that join a command group to one of their variants.
  for (const DirFamily& fam : dir_families()) {
    for (const Variant* v : {&kPlain, &kIndex, &kRecursive}) {
      std::vector<nlohmann::json> entries;
      for (std::string_view var : fam.variables) {
        for (std::string_view below : v->below) entries.push_back(entry("path", "$" + std::string(var) + std::string(below)));
      }
      // The three variants of a family are named "scope-<family>", "scope-<family>-index" and
      // "scope-<family>-recursive".
      add_permission(f, scoped("scope-" + fam.name + std::string(v->suffix), std::move(entries)));
    }
    const std::string scope = "scope-" + fam.name;
    const std::string prefix = "allow-" + fam.name;
    // Each set joins a command group with one scope variant; for example, allow-app-read holds
    // read-all and scope-app. The walker qualifies both members with the key the feature is filed
    // under.
    add_set(f, prefix + "-meta", {"read-meta", scope + "-index"});
    add_set(f, prefix + "-meta-recursive", {"read-meta", scope + "-recursive"});
    add_set(f, prefix + "-read", {"read-all", scope});
    add_set(f, prefix + "-read-recursive", {"read-all", scope + "-recursive"});
    add_set(f, prefix + "-write", {"write-all", scope});
    add_set(f, prefix + "-write-recursive", {"write-all", scope + "-recursive"});
  }

  // The web view keeps its own data below the application's local data; pages
  // never reach it.
  const Words kLinuxWebViewData = {"CacheStorage", "WebKitCache", "cookies", "hsts-storage", "serviceworkers",
                                   "databases", "localstorage", "mediakeys", "storage"};
  std::vector<nlohmann::json> linux_entries;
  for (std::string_view dir : kLinuxWebViewData) linux_entries.push_back(entry("path", "$APPLOCALDATA/" + std::string(dir) + "/**"));
  // Bound to one platform, so on other platforms the walker drops it and only the matching
  // platform's entries reach the feature scope.
  add_permission(f, scoped("deny-webview-data-linux", std::nullopt, std::move(linux_entries), Platform::linux_desktop));
  add_permission(f, scoped("deny-webview-data-windows", std::nullopt,
                           std::vector<nlohmann::json>{entry("path", "$APPLOCALDATA/EBWebView/**")}, Platform::windows));
  // Has no commands and no entries, so reaching it grants nothing.
  add_permission(f, scoped("empty", std::nullopt));

  // Allows mkdir on the application directories themselves, through the index variant only.
  add_set(f, "create-app-dirs", {allow_id("mkdir"), "scope-app-index"});
  // Read commands over the application directories and everything below them, which the entries of
  // deny-default then cut back, since denied entries override allowed ones.
  add_set(f, "read-app-dirs-recursive",
          {allow_id("read_dir"), allow_id("read_file"), allow_id("read_text_file"), allow_id("read_text_file_lines"),
           allow_id("read_text_file_lines_next"), allow_id("exists"), "scope-app-recursive"});
  add_set(f, "deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"});
  f.default_set = default_set({"create-app-dirs", "read-app-dirs-recursive", "deny-default"});
  return f;
}

}  // namespace

std::vector<std::string_view> host_feature_keys() {
  // Sorted after collecting, so the order of the families table does not affect the result.
  std::vector<std::string_view> keys{kCoreFeature, "fs"};
  for (const Family& fam : families()) keys.push_back(fam.key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

korvo::Result<CatalogFeature> host_feature(std::string_view key) {
  if (key == kCoreFeature) return core_umbrella();
  if (key == "fs") return fs_feature();
  for (const Family& fam : families()) {
    if (fam.key != key) continue;
    // The opener is the only family that adds to its generated permissions.
    return key == "opener" ? opener_feature(fam) : family_feature(fam);
  }
  return korvo::error("the host defines no permission feature \"" + std::string(key) + "\"");
}

korvo::Result<PermissionCatalog> host_catalog(std::span<const std::string_view> keys) {
  PermissionCatalog catalog;
  for (std::string_view key : keys) {
    auto f = host_feature(key);
    if (!f) return korvo::error(f.error());
    // emplace keeps the first feature when a key is listed twice.
    catalog.emplace(std::string(key), std::move(f).value());
  }
  return catalog;
}

std::string allow_reference(std::string_view feature_key, std::string_view command) {
  // Uses the same identifier rule as the generated pairs, so an aliased word gives its own
  // permission: ("dialog", "ask") gives "dialog:allow-ask".
  return std::string(feature_key) + ":" + allow_id(command);
}

}  // namespace host::acl
