// The default window icon: a white award badge (a ring with a filled centre
// dot, over two ribbon tails) on an opaque blue square, drawn at compile time
// into constant RGBA data.

#include <array>
#include <cstdint>

#include "host/appconfig/icon.h"
#include "sigilbox/config/app_context.h"

namespace sigilbox::config {
namespace {

constexpr int kSide = 32;
constexpr std::uint8_t kBlue[4] = {0, 0, 255, 255};
constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};

// The badge's centre, between pixel columns 15 and 16 so that the picture is
// symmetric; pixels are sampled at their centres.
constexpr double kCentreX = 16.0, kCentreY = 13.0;

constexpr bool white_at(int x, int y) {
  const double dx = x + 0.5 - kCentreX, dy = y + 0.5 - kCentreY;
  const double d2 = dx * dx + dy * dy;
  const bool ring = d2 >= 6.5 * 6.5 && d2 <= 9.0 * 9.0;
  const bool dot = d2 <= 3.0 * 3.0;
  // Two tails, three pixels wide, slanting outwards below the ring, each cut
  // with a notch at its end; the right one mirrors the left one.
  const int mx = x < kSide / 2 ? x : kSide - 1 - x;
  const int left = 11 - (y - 20) / 3;
  const bool tail = y >= 20 && y <= 29 && mx >= left && mx < left + 3 && !(y >= 28 && mx == left + 1);
  return ring || dot || tail;
}

constexpr std::array<std::uint8_t, 4096> kIcon = host::appconfig::draw_icon<kSide>(white_at, kWhite, kBlue);

}  // namespace

std::span<const std::uint8_t> window_icon_rgba() { return kIcon; }

}  // namespace sigilbox::config
