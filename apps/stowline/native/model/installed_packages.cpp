/*
 * Turns the service's JSON replies on installed packages into PackageRow records, keeping only
 * entries with text DevGroup, Package and Version and filling the other fields from those three.
 */
#include "model/installed_packages.h"

namespace stowline {

namespace {

// Null for a non-object, a missing key or a non-string value; the pointer points into `object` and
// lives only as long as it does.
const std::string* text_member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

// For {"a","b"} and ", " this gives "a, b"; no items give an empty string.
std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> collect_string_array(const nlohmann::json& array) {
  std::vector<std::string> texts;
  if (!array.is_array()) return texts;
  for (const auto& element : array) {
    if (element.is_string()) texts.push_back(element.get<std::string>());
  }
  return texts;
}

void append_package_rows(const nlohmann::json& reply, std::string_view package_type,
                         std::vector<PackageRow>& rows) {
  if (!reply.is_object()) return;
  auto result = reply.find("result");
  if (result == reply.end() || !result->is_array()) return;
  for (const auto& entry : *result) {
    const std::string* dev_group = text_member(entry, "DevGroup");
    const std::string* package = text_member(entry, "Package");
    const std::string* version = text_member(entry, "Version");
    // Entries missing any of the three texts, including non-object entries, are skipped without a
    // trace.
    if (!dev_group || !package || !version) continue;

    // N/A only when PlatformVersions is absent or not an array; an empty array, or one with no
    // strings, gives an empty string.
    std::string platform_version = "N/A";
    auto versions = entry.find("PlatformVersions");
    if (versions != entry.end() && versions->is_array()) {
      platform_version = join(collect_string_array(*versions), ", ");
    }

    PackageRow row;
    row.dev_group = *dev_group;
    row.id = *package;
    // The package text serves as both id and name.
    row.name = *package;
    row.version = *version;
    row.description = "Package " + *package + " version " + *version;
    row.platform_version = std::move(platform_version);
    row.install_state = "Installed";
    row.package_type = std::string(package_type);
    row.category = *dev_group;
    rows.push_back(std::move(row));
  }
}

}  // namespace stowline
