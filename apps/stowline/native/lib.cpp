#include "lib.h"

#include "dispatcher.h"
#include "host/app.h"
#include "host/plugins/plugins.h"
#include "stowline/config/app_context.h"
#include "event_relay.h"

namespace stowline {
namespace {

// The host's plug-ins, in the order they are initialised, each with its own defaults.
std::vector<host::Plugin> plugins() {
  std::vector<host::Plugin> list;
  list.push_back(host::single_instance(&on_second_instance));
  list.push_back(host::plugins::notification());
  list.push_back(host::plugins::opener());
  list.push_back(host::plugins::dialog());
  list.push_back(host::plugins::http());
  list.push_back(host::plugins::fs());
  list.push_back(host::plugins::websocket());
  return list;
}

// Shows, restores and focuses a window; each request is tried whatever became of the one before.
void bring_forward(const host::Window& window) {
  (void)window.show();
  (void)window.unminimize();
  (void)window.set_focus();
}

host::Context app_context() {
  return host::appconfig::to_host_context(host::appconfig::build_app_context(config::constants(), config::page_assets()));
}

}  // namespace

korvo::Result<void> setup_app(host::App& app) {
  host::AppHandle handle = app.handle();
  ConnectionRegistry registry{UiHandle(handle)};
  app.manage(registry);
  app.runtime().spawn(run_event_socket(std::move(registry)));
  return {};
}

void on_second_instance(host::AppHandle app, std::vector<std::string> /*args*/, std::string /*cwd*/) {
  auto main = app.get_window("main");
  if (!main) return;
  bring_forward(*main);
  // Main takes no input while the repository window is open: that one comes to the front, over main.
  if (auto repository = app.get_window("repository")) bring_forward(*repository);
}

int run(int argc, char** argv) {
  host::Builder builder;
  builder.args(argc, argv);
  for (host::Plugin& p : plugins()) builder.plugin(std::move(p));
  builder.invoke_handler(&dispatch_command);
  builder.setup(&setup_app);
  return builder.run([] { return app_context(); });
}

int app_main(int argc, char** argv) { return run(argc, argv); }

int program_entry(int argc, char** argv) { return app_main(argc, argv); }

}  // namespace stowline
