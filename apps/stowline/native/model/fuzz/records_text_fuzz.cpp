// Arbitrary bytes to the text reader of every record, and to the parsed-value
// reader through a value read from the same bytes. Whatever reads must write back
// text that reads again to the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/discovery.h"
#include "model/records.h"

namespace {

template <class T>
void round_trip(std::string_view text) {
  auto record = korvo::json::from_text<T>(text);
  if (!record) {
    if (record.error().find(" at line ") == std::string::npos) std::abort();
    return;
  }
  std::string written = korvo::json::to_text(*record);
  auto again = korvo::json::from_text<T>(written);
  if (!again || !(*again == *record)) std::abort();
}

template <class T>
void from_value(const nlohmann::json& value) {
  auto record = korvo::json::from_value<T>(value);
  if (record && korvo::json::to_text(*record).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  round_trip<std::vector<stowline::ExtensionPackageInfo>>(text);
  round_trip<stowline::ExtensionInformation>(text);
  round_trip<stowline::ExtensionRefreshResult>(text);
  round_trip<stowline::RepositoryConfig>(text);
  round_trip<stowline::ConnConfig>(text);
  if (auto value = korvo::json::from_text<nlohmann::json>(text)) {
    from_value<stowline::ExtensionPackageInfo>(*value);
    from_value<std::vector<stowline::ExtensionInformation>>(*value);
    from_value<stowline::ExtensionRefreshResult>(*value);
    from_value<stowline::RepositoryConfig>(*value);
  }
  return 0;
}
