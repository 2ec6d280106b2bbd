// The page both windows show, from the asset set CMakeLists.txt names.

#include "sigilbox/config/app_context.h"
#include SIGILBOX_PAGE_HEADER

namespace sigilbox::config {

host::AssetSet page_assets() { return SIGILBOX_PAGE_ASSETS(); }

}  // namespace sigilbox::config
