#pragma once
// Code that GLib calls (signal handlers, idle callbacks, scheme requests) must
// not let an exception unwind into the main loop: that ends the process. Nor
// may a command's exception reach its page: the page gets the command's fixed
// failure text, and the exception's own text goes to standard error.

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace host {

// Writes "uncaught exception in <where>: <what>" to standard error.
void report_escaped_exception(std::string_view where, std::string_view what) noexcept;

// "Command <command> failed": what a page gets for a call whose handler threw.
std::string command_failed(std::string_view command);

// For a catch block of a command's call: writes the exception in flight to
// standard error as one line, "[<command>] <what>", and returns
// command_failed(command), the text the page gets instead.
std::string command_exception(std::string_view command);

// Runs `fn`; an exception stops here and is reported. Returns false then.
template <class F>
bool guard_callback(std::string_view where, F&& fn) noexcept {
  try {
    std::forward<F>(fn)();
    return true;
  } catch (const std::exception& e) {
    report_escaped_exception(where, e.what());
  } catch (...) {
    report_escaped_exception(where, "unknown exception");
  }
  return false;
}

}  // namespace host
