// The host scripts and the placeholder page, compiled in from scripts/ and
// placeholder/ (see CMakeLists.txt).

#include "stowline/config/app_context.h"
#include "stowline_placeholder_assets.h"

namespace stowline::config {
namespace detail {
extern const std::string_view host_scripts[];
extern const std::size_t host_scripts_count;
}  // namespace detail

std::span<const std::string_view> host_scripts() { return {detail::host_scripts, detail::host_scripts_count}; }

host::AssetSet placeholder_assets() { return stowline_placeholder_assets(); }

}  // namespace stowline::config
