#include "model/text.h"

namespace stowline {

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(pattern.size() + 32);
  auto next = values.begin();
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    std::size_t hole = pattern.find("{}", pos);
    if (hole == std::string_view::npos || next == values.end()) break;
    out.append(pattern, pos, hole - pos).append(*next++);
    pos = hole + 2;
  }
  out.append(pattern.substr(pos));
  return out;
}

}  // namespace stowline
