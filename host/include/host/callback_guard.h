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

// Runs `fn`; an exception stops here and is handed to `report` as its text.
// Returns false then.
template <class Report, class F>
bool run_reporting(Report&& report, F&& fn) noexcept {
  try {
    std::forward<F>(fn)();
    return true;
  } catch (const std::exception& e) {
    report(std::string_view(e.what()));
  } catch (...) {
    report(std::string_view("unknown exception"));
  }
  return false;
}

// Runs `fn`; an exception stops here and is reported. Returns false then.
template <class F>
bool guard_callback(std::string_view where, F&& fn) noexcept {
  return run_reporting([where](std::string_view what) { report_escaped_exception(where, what); }, std::forward<F>(fn));
}

// Writes "<what> failed: <why>" to standard error, on one line whatever the texts hold.
void report_failure(std::string_view what, std::string_view why) noexcept;

// Runs `fn`, a step whose failure is expected and handled by its caller (`what`
// names it); an exception stops here and is reported by report_failure. Returns
// false then.
template <class F>
bool catch_failure(std::string_view what, F&& fn) noexcept {
  return run_reporting([what](std::string_view why) { report_failure(what, why); }, std::forward<F>(fn));
}

}  // namespace host
