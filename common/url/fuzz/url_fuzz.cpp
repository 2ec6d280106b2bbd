// Arbitrary bytes into the URL parser, alone and against a base. A parsed URL must serialize
// to text that parses back to the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "korvo/url/url.h"

namespace {

void check_round_trip(const korvo::url::Url& url) {
  std::string href = url.href();
  auto again = korvo::url::parse(href);
  if (!again || again->href() != href) std::abort();
  (void)url.port_or_default();
  (void)url.hostname();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto url = korvo::url::parse(input)) check_round_trip(*url);

  static const auto base = korvo::url::parse("https://user:pw@example.org:8080/a/b/c?q#f");
  if (auto url = korvo::url::parse(input, &*base)) check_round_trip(*url);
  static const auto file_base = korvo::url::parse("file:///C:/dir/file");
  if (auto url = korvo::url::parse(input, &*file_base)) check_round_trip(*url);
  return 0;
}
