#include "model/shared_constants.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace stowline {

// constants.json as the build compiled it in.
extern const std::string_view constants_json[];

const SharedConstants& shared_constants() {
  static const SharedConstants constants = [] {
    auto read = korvo::json::from_text<SharedConstants>(constants_json[0]);
    if (!read) {
      // A build fault that the model's tests catch first.
      std::fprintf(stderr, "constants.json: %s\n", read.error().c_str());
      std::abort();
    }
    return std::move(read).value();
  }();
  return constants;
}

}  // namespace stowline
