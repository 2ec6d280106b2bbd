// host_plugins_testapp: the host with every plug-in and a small grant table, for
// the plug-ins' end-to-end tests. Built twice: with the test seam
// (PLUGINS_TEST_SEAM, host_plugins_testing) and with the desktop build
// (host_plugins_desktop_testapp, host_plugins).
#include <iostream>

#include "host/acl/authority.h"
#include "host/args.h"
#include "host/plugins/plugins.h"
#ifdef PLUGINS_TEST_SEAM
#include "host/plugins/testing.h"
#endif
#include "host_plugins_testapp_assets.h"

namespace {

using json = nlohmann::json;

// Two page scripts as a program hands them over: the first makes the global
// object, the second (guarded) adds a read-only member to it.
constexpr std::string_view kScripts[] = {
    R"(var __TEST_API_GLOBAL__ = { core: Object.freeze({ loadedAt: document.readyState }) };
Object.defineProperty(window, '__TEST_API__', { value: __TEST_API_GLOBAL__, configurable: false, writable: false });)",
    R"(if (window.__TEST_API__) {
  var __TEST_EXT__ = Object.freeze({ loaded: true });
  Object.defineProperty(window.__TEST_API__, 'ext', { value: __TEST_EXT__ });
})",
};

host::acl::GrantEntry grant(std::vector<std::string> windows) {
  auto g = host::acl::GrantEntry::make(windows);
  if (!g) throw std::runtime_error(g.error());
  return std::move(g).value();
}

// Windows "main" and "second" may call these; any other label nothing.
std::shared_ptr<const host::acl::Authority> authority() {
  host::acl::CapabilityGrants g;
  const char* granted[] = {
      "window|is_maximized", "window|set_size", "window|inner_size", "window|title", "window|set_title",
      "window|close", "window|start_dragging", "window|internal_toggle_maximize", "window|toggle_maximize",
      "window|hide", "window|outer_position", "event|listen", "event|unlisten", "event|emit", "event|emit_to",
      "webview|create_webview_window", "dialog|open", "dialog|message", "opener|open_url", "fs|exists",
      "fs|read_text_file", "fs|mkdir", "fs|read_dir", "http|fetch", "http|fetch_send", "http|fetch_read_body",
      "notification|notify", "websocket|connect",
      "websocket|send", "tray|new"};
  for (const char* key : granted) g.allowed[std::string("plugin:") + key] = {grant({"main", "second"})};
  g.denied["plugin:window|hide"] = {grant({"main"})};
  host::acl::FeatureScope files;
  for (std::string v : {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}) {
    files.allow.push_back({{"path", v}});
    files.allow.push_back({{"path", v + "/**"}});
  }
  files.deny.push_back({{"path", "$APPLOCALDATA/EBWebView/**"}});
  g.feature_scopes["fs"] = files;
  host::acl::FeatureScope urls;
  for (const char* u : {"mailto:*", "tel:*", "http://*", "https://*"}) urls.allow.push_back({{"url", u}});
  g.feature_scopes["opener"] = urls;
  host::acl::FeatureScope fetchable;  // a port nothing listens on, and the reply server
  fetchable.allow.push_back({{"url", "http://127.0.0.1:1/*"}});
  fetchable.allow.push_back({{"url", "http://127.0.0.1:*/bounded/*"}});  // the tests' own reply server
  g.feature_scopes["http"] = fetchable;
  return std::make_shared<host::acl::Authority>(host::acl::PermissionCatalog{}, std::move(g));
}

host::Context context() {
  host::Context ctx;
  ctx.identifier = "org.korvo.plugins-testapp";
  ctx.product_name = "plugins-testapp";
  ctx.version = "0.1.0";
  host::WindowSettings main;
  main.title = "Plug-ins test";
  main.width = 700;
  main.height = 500;
  ctx.windows.push_back(main);
  ctx.global_api = true;
  ctx.scripts.assign(std::begin(kScripts), std::end(kScripts));
  ctx.authority = authority();
  ctx.assets = std::make_shared<host::AssetSet>(host_plugins_testapp_assets());
  return ctx;
}

#ifdef PLUGINS_TEST_SEAM
namespace seam = host::plugins::testing;
#endif

// The program's own commands: the test seam, and what the host knows.
bool dispatch(host::Invocation& inv) {
  const auto& cmd = inv.command();
  if (cmd == "echo") {
    inv.resolve(inv.args());
#ifdef PLUGINS_TEST_SEAM
  } else if (cmd == "seam_answer") {
    seam::queue_dialog_answer(inv.args().value("answer", json(nullptr)));
    inv.resolve(nullptr);
  } else if (cmd == "seam_log") {
    inv.resolve({{"dialogs", seam::dialogs_shown()}, {"urls", seam::launched_urls()}, {"moves", seam::window_moves()},
                 {"toggles", seam::maximize_toggles()}});
#endif
  } else if (cmd == "app_dirs") {
    auto dirs = host::plugins::app_directories(inv.app().context());
    auto local = dirs(host::acl::BaseDirectory::app_local_data);
    inv.resolve({{"localData", local ? json(local->string()) : json(nullptr)}});
  } else if (cmd == "notify_native") {
    // What a program's command does with a notification that cannot be shown.
    auto r = host::plugins::notify(inv.app(), "Plug-ins test", "body");
    inv.resolve(r ? json(nullptr) : json("Failed to send notification: " + r.error()));
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  return host::Builder()
      .args(argc, argv)
      .plugin(host::plugins::notification())
      .plugin(host::plugins::opener())
      .plugin(host::plugins::dialog())
      .plugin(host::plugins::http())
      .plugin(host::plugins::fs())
      .plugin(host::plugins::websocket())
      .invoke_handler(dispatch)
      .run(std::function<host::Context()>(context));
}
