// Feeds arbitrary bytes to the reader of outside JSON: the value reader and the
// checker must agree on every text, to the error, and an accepted text has no
// leading byte-order mark and no NUL byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "korvo/json/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = korvo::json::parse(text);
  auto checked = korvo::json::check(text);
  if (value.ok() != checked.ok()) std::abort();
  if (!value) {
    if (value.error() != checked.error()) std::abort();
    return 0;
  }
  if (text.starts_with("\xEF\xBB\xBF") || std::memchr(data, 0, size) != nullptr) std::abort();
  return 0;
}
