/*
 * Writes failure reports to standard error, flushing each one at once. report_failure and
 * command_exception replace line breaks with spaces, so each report stays on one line.
 * command_exception is for use inside a catch handler: it prints the current exception's message
 * tagged with the command and returns the "Command X failed" text for the caller.
 */
#include "host/callback_guard.h"

#include <cstdio>

namespace host {

namespace {
// A report is one line whatever its texts hold.
void to_one_line(std::string& text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
}
}  // namespace

void report_escaped_exception(std::string_view where, std::string_view what) noexcept {
  // stdio, not iostreams: nothing here may throw again.
  std::fprintf(stderr, "uncaught exception in %.*s: %.*s\n", int(where.size()), where.data(), int(what.size()),
               what.data());
  std::fflush(stderr);
}

void report_failure(std::string_view what, std::string_view why) noexcept {
  try {
    std::string line = std::string(what) + " failed: " + std::string(why);
    to_one_line(line);
    std::fprintf(stderr, "%s\n", line.c_str());
  } catch (...) {
    std::fprintf(stderr, "a step failed and its report could not be written\n");
  }
  std::fflush(stderr);
}

std::string command_failed(std::string_view command) { return "Command " + std::string(command) + " failed"; }

// Outside a catch handler current_exception is empty, so the message stays "unknown exception".
std::string command_exception(std::string_view command) {
  std::string what = "unknown exception";
  try {
    if (auto e = std::current_exception()) std::rethrow_exception(e);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  to_one_line(what);
  std::fprintf(stderr, "[%.*s] %s\n", int(command.size()), command.data(), what.c_str());
  std::fflush(stderr);
  return command_failed(command);
}

}  // namespace host
