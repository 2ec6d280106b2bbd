// The host scripts and the placeholder page, compiled in by the build steps
// in CMakeLists.txt.

#include "stowline/config/app_context.h"
#include "stowline_page_globals.h"
#include "stowline_placeholder_assets.h"

namespace stowline::config {

std::span<const std::string_view> host_scripts() { return stowline_page_globals(); }

host::AssetSet placeholder_assets() { return stowline_placeholder_assets(); }

}  // namespace stowline::config
