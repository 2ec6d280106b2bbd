#pragma once
// sigilbox's start-up: the host with its plug-ins, the managed WebSocketManager, the
// setup and window-event hooks, the command dispatcher, the view option and what a
// second launch does.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/app.h"
#include "event_connection.h"

namespace sigilbox {

// The program's main function: calls run and nothing else.
int app_main(int argc, char** argv);
// The program: builds the host application and runs its event loop; its exit code (101
// for a fatal start-up failure, 0 for a second launch handed to the running instance and
// after a close).
int run(int argc, char** argv);

// The start-up view option "--korvo-view=<value>": the first argument with the prefix
// decides.
struct ViewOption {
  enum class Kind { none, create_certificate, unsupported };
  Kind kind = Kind::none;
  std::string value;  // the text after the prefix
  bool operator==(const ViewOption&) const = default;
};
inline constexpr std::string_view kViewPrefix = "--korvo-view=";
ViewOption parse_view_option(const std::vector<std::string>& args);

// Opens the view the arguments ask for; "Unsupported Sigilbox view: <value>" on
// standard error for a value it does not know, the value as view_value_for_log
// shows it.
void handle_view_args(host::AppHandle app, const std::vector<std::string>& args);

// A view value as one line of standard error may show it (it may come from another
// launch): the backslash doubled, line feed, carriage return and tab as \n, \r, \t,
// other control characters and bytes that are not UTF-8 as \xNN or \u{NN}; past
// kShownViewBytes bytes the rest is left out and "... (<length> bytes)" follows.
std::string view_value_for_log(std::string_view value);
inline constexpr std::size_t kShownViewBytes = 200;

// Hooks, as run() installs them.
korvo::Result<void> on_setup(host::App& app, WebSocketManager manager);

void on_second_instance(host::AppHandle app, std::vector<std::string> args, std::string cwd);

// Closes the event socket (3 seconds at most), then ends the program with code 0.
host::Task<void> main_close_task(host::AppHandle app, WebSocketManager manager);

}  // namespace sigilbox
