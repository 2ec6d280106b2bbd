/*
 * Builds and opens the certificate-creation window centred over window "main", tells the pages
 * when it opens and when it is destroyed, and resizes "main" for the enlarge and shrink commands.
 * open_certificate_window is the shared path: it reads main's outer frame and scale factor, then
 * either shows and focuses an existing creation window or builds a new one on the UI thread and
 * attaches its destroy handler. The start-up view task and the command both call it; the task
 * writes a failure to standard error, while the command returns it as its error.
 */
#include "windows.h"

#include <cstdio>

namespace sigilbox {
namespace {

// The JSON answer for commands that have nothing to return.
const host::RawJson null_answer() { return host::RawJson(std::string("null")); }

// The creation window's own events: its end gives "main" back to the user.
void on_cert_window_event(const host::AppHandle& app, const host::WindowEvent& event) {
  // Only destruction matters; the results of the event and the focus call are ignored.
  if (event.kind != host::WindowEvent::Kind::Destroyed) return;
  (void)app.emit(kWindowClosedEvent, nullptr);
  // When "main" is already gone there is nothing to give focus back to.
  if (auto main = app.get_window(kMainLabel)) (void)main->set_focus();
}

// Gives a newly built creation window its event handler.
void register_cert_window_events(const host::Window& window, const host::AppHandle& app) {
  // The handler holds its own copy of the app handle, captured by value, so it does not depend on
  // the caller's reference.
  window.on_window_event([app](const host::Window&, const host::WindowEvent& e) { on_cert_window_event(app, e); });
}

CommandResult resize_main(const host::AppHandle& app, double width, double height) {
  auto main = app.get_window(kMainLabel);
  if (!main) return korvo::error("Failed to get main window");
  if (auto r = main->set_size(width, height); !r) return korvo::error("Failed to resize window: " + r.error());
  return null_answer();
}

}  // namespace

// Divides physical pixels by the scale to get logical ones, adds half of main's logical size to
// reach its centre, then steps back half the 600 side. For example, (100, 100), 900 x 400 at scale
// 1 gives (100 + 450 - 300, 100 + 200 - 300) = (250, 0).
LogicalPosition creation_window_position(host::PhysicalPosition p, host::PhysicalSize size, double s) {
  const double half = kCreationSide / 2;
  return {p.x / s + 0.5 * (size.width / s) - half, p.y / s + 0.5 * (size.height / s) - half};
}

host::WindowSettings creation_window_settings(LogicalPosition position) {
  host::WindowSettings c;
  c.label = std::string(kCreationLabel);
  c.url = "/create";
  c.title = "Create a new Certificate";
  c.parent = std::string(kMainLabel);
  c.x = position.x;
  c.y = position.y;
  c.width = kCreationSide;
  c.height = kCreationSide;
  c.min_width = 400;
  c.min_height = 300;
  c.resizable = true;
  c.transparent = true;
  c.decorations = false;
  c.shadow = false;
  return c;
}

korvo::Result<void> open_certificate_window(const host::AppHandle& app) {
  auto main = app.get_window(kMainLabel);
  if (!main) return korvo::error("no main window");
  auto position = main->outer_position();
  if (!position) return korvo::error(position.error());
  auto size = main->outer_size();
  if (!size) return korvo::error(size.error());
  auto scale = main->scale_factor();
  if (!scale) return korvo::error(scale.error());
  // This form also rejects NaN, which a test for <= 0 would let through; the scale is a divisor in
  // creation_window_position.
  if (!(*scale > 0)) return korvo::error("main window has no usable scale factor");

  // An existing window is shown and focused where it is, not moved, and the opened event is sent
  // again.
  if (auto existing = app.get_window(kCreationLabel)) {
    if (auto r = existing->show(); !r) return korvo::error("Failed to show window: " + r.error());
    if (auto r = existing->set_focus(); !r) return korvo::error("Failed to focus window: " + r.error());
    (void)app.emit(kWindowOpenedEvent, nullptr);
    return {};
  }

  host::WindowSettings config = creation_window_settings(creation_window_position(*position, *size, *scale));
  // Built and given its event handler in one turn of the UI loop, so that even a
  // window destroyed at once reports its end.
  auto built = app.run_on_main([&]() -> korvo::Result<void> {
    auto window = app.create_window(std::move(config));
    if (!window) return korvo::error("Failed to create window: " + window.error());
    register_cert_window_events(*window, app);
    return {};
  });
  if (!built) return built;
  (void)app.emit(kWindowOpenedEvent, nullptr);
  return {};
}

host::Task<void> view_open_certificate_task(host::AppHandle app) {
  if (auto r = open_certificate_window(app); !r) {
    std::string line = "Failed to open Create Certificate: " + r.error() + "\n";
    // The failure goes out as one line on standard error; the task itself still ends without an
    // error.
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  co_return;
}

CommandTask create_certificate_window(host::AppHandle app) {
  auto r = open_certificate_window(app);
  if (!r) co_return korvo::error(r.error());
  co_return null_answer();
}

// "main" goes to 900 x 600; shrink_window below uses 900 x 400.
CommandTask enlarge_window(host::AppHandle app) { co_return resize_main(app, 900, 600); }

CommandTask shrink_window(host::AppHandle app) { co_return resize_main(app, 900, 400); }

}  // namespace sigilbox
