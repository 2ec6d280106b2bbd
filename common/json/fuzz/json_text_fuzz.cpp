// Feeds arbitrary bytes to the text reader: as a raw value, and as a small record
// with every kind of field, then writes back what was read and reads it again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "korvo/json/codec.h"
#include "korvo/json/debug.h"

namespace {

struct Inner {
  std::string name;
  std::optional<std::uint16_t> port;
  // port is an optional u16, so null, an absent key and out-of-range numbers all reach the
  // optional and integer codecs.
  static constexpr auto json_record() {
    return korvo::json::record("Inner", korvo::json::field("name", &Inner::name),
                               korvo::json::field("port", &Inner::port));
  }
};

struct Sample {
  std::string text;
  bool flag = false;
  std::int64_t number = 0;
  std::optional<std::vector<Inner>> items;
  std::vector<std::string> tags;
  nlohmann::json raw;
  // The fields cover every codec kind: string, bool, i64, an optional vector of records, a vector
  // of strings and a raw JSON value.
  static constexpr auto json_record() {
    using R = Sample;
    return korvo::json::record("Sample", korvo::json::field("text", &R::text), korvo::json::field("flag", &R::flag),
                               korvo::json::field("number", &R::number), korvo::json::field("items", &R::items),
                               korvo::json::field("tags", &R::tags), korvo::json::field("raw", &R::raw));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto any = korvo::json::from_text<nlohmann::json>(text);
  // Any accepted text must survive writing and re-reading as an equal value.
  if (any) {
    (void)korvo::json::debug_text(*any);
    auto again = korvo::json::from_text<nlohmann::json>(korvo::json::to_text(*any));
    if (!again || *again != *any) std::abort();
  }
  auto sample = korvo::json::from_text<Sample>(text);
  // The reader also accepts the array form and skips unknown keys, but the writer always emits the
  // object form. So the check compares the text written from the input with the text written after
  // reading that text back, not with the input.
  if (sample) {
    std::string written = korvo::json::to_text(*sample);
    auto back = korvo::json::from_text<Sample>(written);
    if (!back || korvo::json::to_text(*back) != written) std::abort();
  }
  return 0;
}
