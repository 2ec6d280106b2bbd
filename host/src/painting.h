#pragma once
// How the windows' web views paint.

#include <filesystem>

namespace host::detail {

// Whether the machine has a GPU that a web view can render with: a DRM render
// node ("renderD…") in `dri` that this user may open. Without one, OpenGL runs
// on Mesa's software rasterizer, where WebKit's accelerated compositing costs
// far more time and memory per frame than painting the page in software directly.
bool has_render_node(const std::filesystem::path& dri = "/dev/dri");

}  // namespace host::detail
