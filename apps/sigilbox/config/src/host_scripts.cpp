// The page scripts, compiled in by the build step in CMakeLists.txt.

#include "sigilbox/config/app_context.h"
#include "sigilbox_page_globals.h"

namespace sigilbox::config {

std::span<const std::string_view> host_scripts() { return sigilbox_page_globals(); }

}  // namespace sigilbox::config
