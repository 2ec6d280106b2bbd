#pragma once
// Window icons drawn at compile time into constant RGBA data.

#include <array>
#include <cstddef>
#include <cstdint>

namespace host::appconfig {

// A Side x Side picture in two colours, rows top to bottom: `foreground_at(x, y)`
// says which pixels take `foreground`; the rest take `background`.
template <int Side, typename Predicate>
constexpr std::array<std::uint8_t, Side * Side * 4> draw_icon(Predicate foreground_at,
                                                              const std::uint8_t (&foreground)[4],
                                                              const std::uint8_t (&background)[4]) {
  std::array<std::uint8_t, Side * Side * 4> px{};
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side; ++x) {
      const std::uint8_t* c = foreground_at(x, y) ? foreground : background;
      for (int k = 0; k < 4; ++k) px[static_cast<std::size_t>((y * Side + x) * 4 + k)] = c[k];
    }
  }
  return px;
}

}  // namespace host::appconfig
