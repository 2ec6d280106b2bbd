// page_assets() over one embedded asset set, chosen when the library is built
// (see CMakeLists.txt: the web front end or the placeholder page).
#include STOWLINE_PAGE_HEADER

#include "stowline/config/app_context.h"

namespace stowline::config {

host::AssetSet page_assets() { return STOWLINE_PAGE_ASSETS(); }

}  // namespace stowline::config
