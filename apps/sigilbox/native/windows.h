#pragma once
// The certificate-creation window, opened over window "main" and reported to the pages
// by "cert-window-opened" and "cert-window-closed", and the two sizes of "main".

#include <string>

#include "commands.h"
#include "host/app.h"

namespace sigilbox {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kCreationLabel = "certificate-creation";
inline constexpr std::string_view kWindowOpenedEvent = "cert-window-opened";
inline constexpr std::string_view kWindowClosedEvent = "cert-window-closed";
inline constexpr double kCreationSide = 600;  // the creation window is 600 x 600

struct LogicalPosition {
  double x = 0, y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

// Where the creation window goes: its centre on the centre of the outer frame of "main"
// (position and size in physical pixels, `scale` physical pixels per logical one).
LogicalPosition creation_window_position(host::PhysicalPosition main_position, host::PhysicalSize main_size,
                                         double scale);

// The creation window as it is built at `position`.
host::WindowSettings creation_window_settings(LogicalPosition position);

// Shows and focuses the creation window, building it first when there is none.
korvo::Result<void> open_certificate_window(const host::AppHandle& app);

// The start-up view "create-certificate": a failure is one line on standard error.
host::Task<void> view_open_certificate_task(host::AppHandle app);

CommandTask create_certificate_window(host::AppHandle app);
CommandTask enlarge_window(host::AppHandle app);  // "main" at 900 x 600
CommandTask shrink_window(host::AppHandle app);   // "main" at 900 x 400

}  // namespace sigilbox
