#include "painting.h"

#include <unistd.h>

#include <string>
#include <system_error>

namespace host::detail {

bool has_render_node(const std::filesystem::path& dri) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec)) {
    // A node this user may not open leaves OpenGL on the software rasterizer too.
    if (it->path().filename().string().starts_with("renderD") && access(it->path().c_str(), R_OK | W_OK) == 0)
      return true;
  }
  return false;
}

}  // namespace host::detail
