// The default window icon: a white line drawing of a closed package box (lid,
// body, a strip of tape over the lid) on an opaque blue square, drawn at
// compile time into constant RGBA data.

#include <array>
#include <cstdint>

#include "host/appconfig/icon.h"
#include "stowline/config/app_context.h"

namespace stowline::config {
namespace {

constexpr int kSide = 32;
constexpr std::uint8_t kBlue[4] = {0, 120, 212, 255};
constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};

// The border, `width` pixels thick, of the rectangle [x0, x1] x [y0, y1].
constexpr bool on_frame(int x, int y, int x0, int y0, int x1, int y1, int width) {
  const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
  const bool core = x >= x0 + width && x <= x1 - width && y >= y0 + width && y <= y1 - width;
  return inside && !core;
}

constexpr bool white_at(int x, int y) {
  const bool lid = on_frame(x, y, 5, 8, 26, 13, 2);
  const bool body = on_frame(x, y, 7, 12, 24, 26, 2);
  const bool tape = x >= 15 && x <= 16 && y >= 8 && y <= 18;
  return lid || body || tape;
}

constexpr std::array<std::uint8_t, 4096> kIcon = host::appconfig::draw_icon<kSide>(white_at, kWhite, kBlue);

}  // namespace

std::span<const std::uint8_t> window_icon_rgba() { return kIcon; }

}  // namespace stowline::config
