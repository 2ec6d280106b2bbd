// The core's window registry: creating windows by label, finding them, and
// turning their native events into hooks and host events.
#include "core.h"
#include "host/callback_guard.h"
#include "options.h"

namespace host::detail {

std::shared_ptr<WindowRef> AppCore::find_window(std::string_view label) {
  std::lock_guard lock(mu);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<WindowRef>> AppCore::all_windows() {
  std::lock_guard lock(mu);
  std::vector<std::shared_ptr<WindowRef>> out;
  for (auto& [_, w] : windows_) out.push_back(w);
  return out;
}

korvo::Result<Window> AppCore::create_window(WindowSettings config) {
  if (!valid_label(config.label)) return korvo::error("invalid window label `" + config.label + "`");
  if (find_window(config.label)) return korvo::error("a window with label `" + config.label + "` already exists");
  auto w = build_native_window(*this, web_context_, config, token_);
  if (!w) return korvo::error(w.error());
  {
    std::lock_guard lock(mu);
    windows_[config.label] = *w;
  }
  (void)emit("host://window-created", {{"label", config.label}}, std::nullopt);
  return window_handle(*w);
}

void AppCore::window_destroyed(WindowRef* w) {
  auto ref = find_window(w->label);
  if (!ref || ref.get() != w) return;
  w->alive = false;
  // The content manager may outlive the window inside WebKit: no late message may reach w.
  if (w->ucm) g_signal_handlers_disconnect_by_data(w->ucm, w);
  if (w->view) g_signal_handlers_disconnect_by_data(w->view, w);
  // Nor may the window's own signals (the page's focus going round, moves, focus
  // changes) reach it while the GTK window finishes going.
  if (w->window) g_signal_handlers_disconnect_by_data(w->window, w);
  // Its page's calls still waiting for their answer end now: an answer that comes
  // later, from whatever thread, hands nothing to any page.
  end_pending_calls(*w);
  dispatch_window_event(w, WindowEvent{WindowEvent::Kind::Destroyed});
  {
    std::lock_guard lock(mu);
    windows_.erase(w->label);
  }
  w->window = nullptr;
  w->view = nullptr;
  w->ucm = nullptr;
  bool last;
  {
    std::lock_guard lock(mu);
    last = windows_.empty();
  }
  if (last && running_) exit(0);
}

void AppCore::dispatch_window_event(WindowRef* w, const WindowEvent& e) {
  auto ref = find_window(w->label);
  if (!ref || ref.get() != w) return;
  Window handle = window_handle(ref);
  // Hooks run from GTK's signal handlers: one that throws is reported and the
  // others still run.
  for (auto& hook : window_hooks_) guard_callback("a window event hook", [&] { hook(handle, e); });
  std::vector<WindowHook> own;
  {
    std::lock_guard lock(w->hooks_mu);
    own = w->hooks;
  }
  for (auto& hook : own) guard_callback("a window event hook", [&] { hook(handle, e); });
  using K = WindowEvent::Kind;
  switch (e.kind) {
    case K::Resized:
      (void)emit("host://resize", {{"width", e.size.width}, {"height", e.size.height}}, w->label);
      break;
    case K::Moved:
      (void)emit("host://move", {{"x", e.position.x}, {"y", e.position.y}}, w->label);
      break;
    case K::CloseRequested:
      (void)emit("host://close-requested", nullptr, w->label);
      break;
    case K::Destroyed:
      (void)emit("host://destroyed", nullptr, w->label);
      break;
    case K::Focused:
      (void)emit("host://focus", nullptr, w->label);
      break;
    case K::Unfocused:
      (void)emit("host://blur", nullptr, w->label);
      break;
    case K::ScaleFactorChanged:
      (void)emit("host://scale-change", {{"scaleFactor", e.scale_factor}}, w->label);
      break;
  }
}

korvo::Result<void> AppCore::create_startup_windows() {
  for (const auto& c : ctx.windows) {
    if (!c.create) continue;
    auto w = create_window(c);
    if (!w) return korvo::error(w.error());
  }
  return {};
}

}  // namespace host::detail
