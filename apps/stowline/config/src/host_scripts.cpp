// The host scripts and the placeholder page, compiled in from scripts/ and
// placeholder/ (see CMakeLists.txt).

#include <brotli/encode.h>

#include <stdexcept>
#include <vector>

#include "stowline/config/app_context.h"

namespace stowline::config {
namespace detail {
extern const std::string_view host_scripts[];
extern const std::size_t host_scripts_count;
extern const std::string_view placeholder_page[];
}  // namespace detail

std::span<const std::string_view> host_scripts() { return {detail::host_scripts, detail::host_scripts_count}; }

host::AssetSet placeholder_assets() {
  // Compressed once; the asset set refers to it for the life of the process.
  static const std::vector<std::uint8_t> page = [] {
    const std::string_view html = detail::placeholder_page[0];
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(html.size()));
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, html.size(),
                               reinterpret_cast<const std::uint8_t*>(html.data()), &size, out.data())) {
      throw std::runtime_error("compressing the placeholder page failed");
    }
    out.resize(size);
    return out;
  }();
  host::AssetSet set;
  set.assets.push_back(host::Asset{"/index.html", page});
  set.page_hashes["/index.html"] = {};
  return set;
}

}  // namespace stowline::config
