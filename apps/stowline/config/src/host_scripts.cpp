// The host scripts, compiled in by the build step in CMakeLists.txt (the page
// itself is in page.cpp).

#include "stowline/config/app_context.h"
#include "stowline_page_globals.h"

namespace stowline::config {

std::span<const std::string_view> host_scripts() { return stowline_page_globals(); }

}  // namespace stowline::config
