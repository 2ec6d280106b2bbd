/*
 * Reads the SDK service's status JSON and maps "<version>-TV" or "<version>-Korvo" to an installed
 * flag for every item whose DevGroup is one of kAdvancedSdkDevGroups. Each item also adds a line
 * to a caller-supplied trace. The helpers accept missing or wrongly typed members by falling back
 * to empty text or false, so one malformed item never stops the walk. The two render functions
 * produce brace-wrapped text for logging the resulting map and the group list.
 */
#include "model/sdk_versions.h"

#include <algorithm>
#include <cctype>

#include "korvo/json/debug.h"

namespace stowline {

namespace {

// The member `key`, else `fallback_key`; present means "has the key", whatever the value.
const nlohmann::json* first_present(const nlohmann::json& item, const char* key,
                                    const char* fallback_key) {
  // A non-object array element, such as a bare number, yields null, so its fields read as "" and
  // false.
  if (!item.is_object()) return nullptr;
  // The capitalized key wins even when its value is null or of the wrong type. For example,
  // {"Installed": null, "installed": true} reads as false, because the fallback is never
  // consulted.
  if (auto it = item.find(key); it != item.end()) return &*it;
  if (auto it = item.find(fallback_key); it != item.end()) return &*it;
  return nullptr;
}

std::string text_of(const nlohmann::json* value) {
  // A non-string value, such as the number 7.0, gives "".
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool flag_of(const nlohmann::json* value) {
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_string()) {
    std::string text = value->get<std::string>();
    // Lowercasing lets "TRUE" and "True" count. "yes", "1" and the number 1 all give false.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == "true";
  }
  return false;
}

const char* bool_text(bool value) { return value ? "true" : "false"; }

}  // namespace

bool is_advanced_sdk_dev_group(std::string_view dev_group) {
  return std::find(std::begin(kAdvancedSdkDevGroups), std::end(kAdvancedSdkDevGroups),
                   dev_group) != std::end(kAdvancedSdkDevGroups);
}

std::string installed_version_key(std::string_view platform_version, std::string_view dev_group) {
  // Any group other than exactly "TV" gets "-Korvo", including "IOT-Headed + Mobile": "7.0" with
  // that group gives "7.0-Korvo". An empty version gives "-Korvo".
  return std::string(platform_version) + (dev_group == "TV" ? "-TV" : "-Korvo");
}

std::map<std::string, bool> installed_versions_from_status(const nlohmann::json& status,
                                                           std::vector<std::string>& trace) {
  std::map<std::string, bool> versions;
  const nlohmann::json* result = nullptr;
  if (status.is_object()) {
    // A status that is not an object, has no "result", or has a non-array "result" all end in the
    // same single trace line and an empty map.
    if (auto it = status.find("result"); it != status.end() && it->is_array()) result = &*it;
  }
  if (!result) {
    trace.push_back("No result array found in SDK status");
    return versions;
  }
  trace.push_back("Processing " + std::to_string(result->size()) + " items from result");
  size_t index = 0;
  for (const auto& item : *result) {
    std::string dev_group = text_of(first_present(item, "DevGroup", "devGroup"));
    std::string platform_version =
        text_of(first_present(item, "PlatformVersion", "platformVersion"));
    bool installed = flag_of(first_present(item, "Installed", "installed"));
    trace.push_back("Item " + std::to_string(index++) + ": DevGroup='" + dev_group +
                    "', PlatformVersion='" + platform_version + "', Installed=" +
                    bool_text(installed));
    if (is_advanced_sdk_dev_group(dev_group)) {
      std::string key = installed_version_key(platform_version, dev_group);
      // Items that produce the same key overwrite one another, and the last one wins. For example,
      // "korvo" and "KORVO" items for "7.0" both write "7.0-Korvo".
      versions[key] = installed;
      trace.push_back("\u2713 Added: " + key + " = " + bool_text(installed));
    } else {
      trace.push_back("\u2717 Skipped non-Advanced SDK DevGroup: " + dev_group);
    }
  }
  return versions;
}

std::string render_installed_versions(const std::map<std::string, bool>& versions) {
  std::string out = "{";
  bool first = true;
  // std::map iterates in key order, so the text is sorted by key rather than following the status
  // order.
  for (const auto& [key, flag] : versions) {
    if (!first) out += ", ";
    first = false;
    out += korvo::json::debug_quote(key) + ": " + bool_text(flag);
  }
  return out + "}";
}

std::string render_advanced_dev_groups() {
  std::string out = "{";
  bool first = true;
  // The groups appear in the array's declared order, including the exact-case duplicates.
  for (std::string_view group : kAdvancedSdkDevGroups) {
    if (!first) out += ", ";
    first = false;
    out += korvo::json::debug_quote(group);
  }
  return out + "}";
}

}  // namespace stowline
