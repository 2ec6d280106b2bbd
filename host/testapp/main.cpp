// host_testapp: one window from settings, a few commands and events for the
// host's end-to-end tests and benchmarks.
#include <atomic>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include "host/app.h"
#include "host/args.h"
#include "host_testapp_assets.h"

namespace {

korvo::Result<std::string> text(const nlohmann::json& j) {
  if (!j.is_string()) return korvo::error("invalid type: " + std::string(j.type_name()) + ", expected a string");
  return j.get<std::string>();
}

korvo::Result<std::int64_t> integer(const nlohmann::json& j) {
  if (!j.is_number_integer()) return korvo::error("invalid type: " + std::string(j.type_name()) + ", expected an integer");
  return j.get<std::int64_t>();
}

std::atomic<int> counter{0};
std::atomic<bool> keep_main_open{false};

// Calls taken by "hold" and not answered yet: "release" answers them.
std::mutex held_mu;
std::vector<host::Invocation> held;

host::Task<void> emit_ticks(host::AppHandle app, std::string event, std::int64_t count, std::optional<std::string> to) {
  for (std::int64_t i = 0; i < count; ++i) {
    auto r = to ? app.emit_to(*to, event, i) : app.emit(event, i);
    if (!r) std::cerr << "emit failed: " << r.error() << std::endl;
  }
  co_return;
}

bool dispatch(host::Invocation& inv) {
  const auto& cmd = inv.command();
  if (cmd == "echo") {
    inv.resolve(inv.args());
  } else if (cmd == "fail") {
    auto why = host::required_arg<std::string>(inv, "why", text);
    inv.reject(why ? "it failed: " + *why : why.error());
  } else if (cmd == "record") {
    inv.resolve(++counter);
  } else if (cmd == "get_counter") {
    inv.resolve(counter.load());
  } else if (cmd == "emit_ticks") {
    // Emitted from a worker thread of the runtime.
    auto count = host::required_arg<std::int64_t>(inv, "count", integer);
    auto event = host::required_arg<std::string>(inv, "event", text);
    auto to = host::optional_arg<std::string>(inv, "to", text);
    if (!count) return inv.reject(count.error()), true;
    if (!event) return inv.reject(event.error()), true;
    if (!to) return inv.reject(to.error()), true;
    inv.app().runtime().spawn(emit_ticks(inv.app(), *event, *count, *to));
    inv.resolve(nullptr);
  } else if (cmd == "window_info") {
    auto label = host::required_arg<std::string>(inv, "label", text);
    if (!label) return inv.reject(label.error()), true;
    auto w = inv.app().get_window(*label);
    if (!w) return inv.reject("no window " + *label), true;
    auto size = w->inner_size();
    auto scale = w->scale_factor();
    inv.resolve({{"title", w->title().ok() ? w->title().value() : ""},
                 {"decorated", w->is_decorated().ok() && w->is_decorated().value()},
                 {"resizable", w->is_resizable().ok() && w->is_resizable().value()},
                 {"visible", w->is_visible().ok() && w->is_visible().value()},
                 {"width", size ? size->width / (scale ? *scale : 1.0) : 0},
                 {"height", size ? size->height / (scale ? *scale : 1.0) : 0}});
  } else if (cmd == "keep_main_open") {
    keep_main_open = inv.args().value("on", false);
    inv.resolve(nullptr);
  } else if (cmd == "close_window") {
    // Asked from a worker thread, as a task would.
    auto label = host::required_arg<std::string>(inv, "label", text);
    if (!label) return inv.reject(label.error()), true;
    auto w = inv.app().get_window(*label);
    if (!w) return inv.reject("no window " + *label), true;
    auto executor = inv.app().runtime().executor();
    boost::asio::post(executor, [w = *w, inv = std::move(inv)]() mutable {
      auto r = w.close();
      if (r) inv.resolve(nullptr); else inv.reject(r.error());
    });
  } else if (cmd == "raw") {
    // Answers with the page's text as written, or emits it as the payload of `event`.
    auto raw = host::required_arg<std::string>(inv, "text", text);
    auto event = host::optional_arg<std::string>(inv, "event", text);
    if (!raw) return inv.reject(raw.error()), true;
    if (!event) return inv.reject(event.error()), true;
    if (!*event) return inv.resolve(host::RawJson(std::move(*raw))), true;
    auto r = inv.app().emit(**event, host::RawJson(std::move(*raw)));
    if (r) inv.resolve(nullptr); else inv.reject(r.error());
  } else if (cmd == "throw") {
    // A handler that throws: the call is rejected with the command's fixed text.
    throw std::runtime_error(inv.args().value("why", std::string("thrown")));
  } else if (cmd == "hold") {
    // Taken and kept, as a call that waits for the service is.
    std::lock_guard lock(held_mu);
    held.push_back(std::move(inv));
  } else if (cmd == "held") {
    std::lock_guard lock(held_mu);
    inv.resolve(held.size());
  } else if (cmd == "release") {
    // Answers the held calls from a worker thread, each with its arguments (or
    // "released" when it had none), then this one.
    std::vector<host::Invocation> taken;
    {
      std::lock_guard lock(held_mu);
      taken.swap(held);
    }
    auto executor = inv.app().runtime().executor();
    boost::asio::post(executor, [taken = std::move(taken), inv = std::move(inv)]() mutable {
      for (auto& h : taken) h.resolve(h.args().empty() ? nlohmann::json("released") : h.args());
      inv.resolve(taken.size());
    });
  } else if (cmd == "drop") {
    // Taken and never answered: the host settles the page's call.
  } else if (cmd == "bytes_length") {
    if (!inv.bytes()) return inv.reject("expected a bytes payload"), true;
    inv.resolve(inv.bytes()->size());
  } else {
    return false;
  }
  return true;
}

host::Context test_context() {
  host::Context ctx;
  ctx.identifier = "org.korvo.host-testapp";
  ctx.product_name = "host-testapp";
  ctx.version = "0.1.0";
  host::WindowSettings main;
  main.label = "main";
  main.title = "Host test";
  main.width = 800;
  main.height = 600;
  main.min_width = 400;
  main.min_height = 300;
  main.center = true;
  ctx.windows.push_back(main);
  // The scheme source lets the sandboxed (opaque-origin) test frame load its script.
  ctx.security.csp = "default-src 'self' org.korvo.host-testapp:; style-src 'self' 'unsafe-inline'";
  ctx.assets = std::make_shared<host::AssetSet>(host_testapp_assets());
  return ctx;
}

}  // namespace

int main(int argc, char** argv) {
  return host::Builder()
      .args(argc, argv)
      .plugin(host::single_instance([](host::AppHandle app, std::vector<std::string> args, std::string cwd) {
        if (auto main = app.get_window("main")) {
          (void)main->show();
          (void)main->unminimize();
          (void)main->set_focus();
        }
        (void)app.emit("second-instance", {{"args", args}, {"cwd", cwd}});
      }))
      .invoke_handler(dispatch)
      .setup([](host::App& app) -> korvo::Result<void> {
        // A host-side command that takes its invocation and throws with it.
        app.register_command("plugin:testapp|throw", [](host::Invocation inv) {
          throw std::runtime_error(inv.args().value("why", std::string("thrown")));
        });
        return {};
      })
      .on_window_event([](const host::Window& w, const host::WindowEvent& e) {
        if (e.kind == host::WindowEvent::Kind::CloseRequested && w.label() == "main" && keep_main_open) e.prevent_close();
      })
      .run(std::function<host::Context()>(test_context));
}
