/*
 * Starts sigilbox on the host: run builds the application with its plug-ins, hooks and command
 * dispatcher, then runs its event loop. One WebSocketManager is copied into the setup and
 * window-event hooks. Setup hands it to the host and spawns the start-up connection; a close
 * request of the main window closes that connection before the program exits. Setup also records
 * the application handle in a shared AppSlot, which the window-event hook reads under its mutex.
 */
#include "lib.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "dispatcher.h"
#include "host/plugins/plugins.h"
#include "korvo/json/utf8.h"
#include "sigilbox/config/app_context.h"
#include "windows.h"

namespace sigilbox {
namespace {

// The running application, for the window-event hook (the setup hook records it).
struct AppSlot {
  std::mutex mu;
  std::optional<host::AppHandle> app;
};

void write_stderr(const std::string& line) { std::fwrite(line.data(), 1, line.size(), stderr); }

// The window-event hook: a close request of window "main" keeps the window open and
// starts main_close_task instead; every other event is left to the host.
void on_main_window_event(const host::Window& window, const host::WindowEvent& event, AppSlot& slot,
                          const WebSocketManager& manager) {
  if (window.label() != kMainLabel || event.kind != host::WindowEvent::Kind::CloseRequested) return;
  // Called before the handle is looked up, so the window stays open even when setup has not yet
  // recorded one and no close task starts.
  event.prevent_close();
  std::optional<host::AppHandle> app;
  {
    std::lock_guard lock(slot.mu);
    // Copied under the lock, so the task is spawned without holding it.
    app = slot.app;
  }
  if (app) app->runtime().spawn(main_close_task(*app, manager));
}

}  // namespace

ViewOption parse_view_option(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (!arg.starts_with(kViewPrefix)) continue;
    std::string value = arg.substr(kViewPrefix.size());
    // Only this exact value is known; "--korvo-view=" on its own gives an empty value and the kind
    // unsupported.
    if (value == "create-certificate") return {ViewOption::Kind::create_certificate, std::move(value)};
    return {ViewOption::Kind::unsupported, std::move(value)};
  }
  return {};
}

std::string view_value_for_log(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  auto hex = [](unsigned char c) { return std::string{kHex[c >> 4], kHex[c & 0xF]}; };
  std::string out;
  std::size_t i = 0;
  // The limit is checked only before each character, so a multi-byte character that starts at byte
  // 199 is shown whole.
  while (i < value.size() && i < kShownViewBytes) {
    const auto c = static_cast<unsigned char>(value[i]);
    // The length comes from the lead byte; a lead byte 0xC3 as the last byte needs 2 bytes but has
    // 1, so it is shown as \xc3.
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (n > 1 && (i + n > value.size() || !korvo::json::valid_utf8(value.substr(i, n)))) {
      out += "\\x" + hex(c);  // not UTF-8: the byte
      ++i;
      continue;
    }
    const std::string_view ch = value.substr(i, n);
    i += n;
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F)
          out += "\\x" + hex(c);
        else if (c == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0)  // U+0080 to U+009F
          out += "\\u{" + hex(static_cast<unsigned char>(ch[1])) + "}";
        else
          out += ch;
    }
  }
  // For example, 250 ASCII bytes show their first 200 followed by "... (250 bytes)".
  if (i < value.size()) out += "... (" + std::to_string(value.size()) + " bytes)";
  return out;
}

void handle_view_args(host::AppHandle app, const std::vector<std::string>& args) {
  ViewOption view = parse_view_option(args);
  switch (view.kind) {
    case ViewOption::Kind::create_certificate:
      app.runtime().spawn(view_open_certificate_task(app));
      return;
    case ViewOption::Kind::unsupported:
      write_stderr("Unsupported Sigilbox view: " + view_value_for_log(view.value) + "\n");
      return;
    case ViewOption::Kind::none:
      return;
  }
}

korvo::Result<void> on_setup(host::App& app, WebSocketManager manager) {
  host::AppHandle handle = app.handle();
  handle_view_args(handle, handle.args());
  // Setup returns at once; the connection attempt runs as its own task, and its outcome is not
  // reported here.
  app.runtime().spawn(ws_startup_task(std::move(manager)));
  return {};
}

host::Task<void> main_close_task(host::AppHandle app, WebSocketManager manager) {
  co_await manager.ws_close_with_timeout(WebSocketManager::Clock::now() + kCloseAtExitLimit);
  // Exits with 0 once the close returns, whatever its outcome.
  app.exit(0);
}

void on_second_instance(host::AppHandle app, std::vector<std::string> args, std::string /*cwd*/) {
  if (auto main = app.get_window(kMainLabel)) {
    // Each request is tried whatever became of the one before.
    (void)main->unminimize();
    (void)main->show();
    (void)main->set_focus();
  }
  // The second launch's arguments, not the first's, decide which view opens.
  handle_view_args(app, args);
}

int run(int argc, char** argv) {
  WebSocketManager manager;
  auto slot = std::make_shared<AppSlot>();

  host::Builder builder;
  builder.args(argc, argv);
  builder.plugin(host::single_instance(&on_second_instance));
  builder.plugin(host::plugins::opener());
  builder.plugin(host::plugins::dialog());
  builder.setup([manager, slot](host::App& app) {
    {
      std::lock_guard lock(slot->mu);
      slot->app = app.handle();
    }
    // Makes the manager available to the commands as managed state, so they share this one
    // connection.
    app.manage(manager);
    return on_setup(app, manager);
  });
  builder.on_window_event([manager, slot](const host::Window& window, const host::WindowEvent& event) {
    on_main_window_event(window, event, *slot, manager);
  });
  builder.invoke_handler(&invoke_dispatch);
  return builder.run([] {
    return host::appconfig::to_host_context(host::appconfig::build_app_context(config::constants(), config::page_assets()));
  });
}

int app_main(int argc, char** argv) { return run(argc, argv); }

}  // namespace sigilbox
