#include "host/callback_guard.h"

#include <cstdio>

namespace host {

void report_escaped_exception(std::string_view where, std::string_view what) noexcept {
  // stdio, not iostreams: nothing here may throw again.
  std::fprintf(stderr, "uncaught exception in %.*s: %.*s\n", int(where.size()), where.data(), int(what.size()),
               what.data());
  std::fflush(stderr);
}

}  // namespace host
