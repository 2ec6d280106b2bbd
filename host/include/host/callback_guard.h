#pragma once
// Code that GLib calls (signal handlers, idle callbacks, scheme requests) must
// not let an exception unwind into the main loop: that ends the process.

#include <exception>
#include <string_view>
#include <utility>

namespace host {

// Writes "uncaught exception in <where>: <what>" to standard error.
void report_escaped_exception(std::string_view where, std::string_view what) noexcept;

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
