/*
 * Routes each record type through the korvo::json codec in one of three ways: from_value for a
 * value that nlohmann has already parsed, read and write against a TextReader or an output string
 * for whole lists, and from_text or to_text for complete texts. Member names and optional members
 * follow each record's json_record table in records.h. The functions keep no state, so they can be
 * called in any order.
 */
#include "model/records.h"

#include <utility>

namespace stowline {

korvo::Result<ExtensionPackageInfo> deserialize_extension_package_value(nlohmann::json value) {
  return korvo::json::from_value<ExtensionPackageInfo>(value);
}

korvo::Result<std::vector<ExtensionPackageInfo>> deserialize_extension_package_list(korvo::json::TextReader& reader) {
  std::vector<ExtensionPackageInfo> list;
  // On failure, the reader's own error text becomes the result's error and no partial list is
  // returned.
  if (!korvo::json::read(reader, list)) return korvo::error(reader.error());
  return list;
}

void serialize_extension_package_list(const std::vector<ExtensionPackageInfo>& list, std::string& out) {
  korvo::json::write(out, list);
}

std::string extension_packages_to_json(std::vector<ExtensionPackageInfo> list) {
  return korvo::json::to_text(list);
}

korvo::Result<ExtensionInformation> deserialize_extension_info_value(nlohmann::json value) {
  return korvo::json::from_value<ExtensionInformation>(value);
}

void serialize_extension_info_list(const std::vector<ExtensionInformation>& list, std::string& out) {
  korvo::json::write(out, list);
}

std::string extension_infos_to_json(std::vector<ExtensionInformation> list) {
  return korvo::json::to_text(list);
}

korvo::Result<ExtensionRefreshResult> parse_extension_refresh_result(std::string_view text) {
  return korvo::json::from_text<ExtensionRefreshResult>(text);
}

std::string serialize_extension_refresh_result(ExtensionRefreshResult result) {
  return korvo::json::to_text(result);
}

std::string serialize_repository_config(RepositoryConfig config) {
  return korvo::json::to_text(config);
}

}  // namespace stowline
