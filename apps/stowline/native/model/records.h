#pragma once
// Records of the SDK service interface that the commands carry between the service
// and the web UI: extension packages, extension SDKs and their refresh outcome, and
// the repository configuration. Each keeps the service's (or the UI's) JSON keys.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "korvo/json/codec.h"
#include "korvo/result.h"

namespace stowline {

// One package of an extension SDK.
struct ExtensionPackageInfo {
  std::string packageName;
  std::string version;
  std::optional<std::string> description;
  std::string extensionServer;
  std::string extensionName;
  bool installed = false;
  std::string baseURL;
  std::string fileName;
  std::optional<std::string> size;
  std::optional<std::string> license;
  std::optional<std::string> label;
  std::optional<std::string> depends;
  std::optional<std::string> attribute;
  std::optional<std::string> path;
  bool operator==(const ExtensionPackageInfo&) const = default;

  static constexpr auto json_record() {
    using R = ExtensionPackageInfo;
    using korvo::json::field;
    return korvo::json::record("ExtensionPackageInfo", field("packageName", &R::packageName),
                               field("version", &R::version), field("description", &R::description),
                               field("extensionServer", &R::extensionServer),
                               field("extensionName", &R::extensionName), field("installed", &R::installed),
                               field("baseURL", &R::baseURL), field("fileName", &R::fileName),
                               field("size", &R::size), field("license", &R::license), field("label", &R::label),
                               field("depends", &R::depends), field("attribute", &R::attribute),
                               field("path", &R::path));
  }
};

// One extension SDK.
struct ExtensionInformation {
  std::string id;
  std::string name;
  std::string repository;
  std::string repotype;
  std::optional<std::string> vendor;
  std::optional<std::string> description;
  std::string activate;  // "true" when active; a JSON boolean is refused
  std::optional<std::string> lastmodified;
  std::optional<bool> is_default_extension;
  std::optional<std::string> error;
  bool operator==(const ExtensionInformation&) const = default;

  static constexpr auto json_record() {
    using R = ExtensionInformation;
    using korvo::json::field;
    return korvo::json::record("ExtensionInformation", field("id", &R::id), field("name", &R::name),
                               field("repository", &R::repository), field("repotype", &R::repotype),
                               field("vendor", &R::vendor), field("description", &R::description),
                               field("activate", &R::activate), field("lastmodified", &R::lastmodified),
                               field("is_default_extension", &R::is_default_extension),
                               field("error", &R::error));
  }
};

// One extension SDK that failed in a refresh.
struct ExtensionError {
  std::string id;
  std::string name;
  std::string error;
  bool operator==(const ExtensionError&) const = default;

  static constexpr auto json_record() {
    using R = ExtensionError;
    using korvo::json::field;
    return korvo::json::record("ExtensionError", field("id", &R::id), field("name", &R::name),
                               field("error", &R::error));
  }
};

// The outcome of a refresh of the extension SDKs.
struct ExtensionRefreshResult {
  std::vector<ExtensionPackageInfo> loaded;
  std::vector<ExtensionError> errors;
  bool operator==(const ExtensionRefreshResult&) const = default;

  static constexpr auto json_record() {
    using R = ExtensionRefreshResult;
    using korvo::json::field;
    return korvo::json::record("ExtensionRefreshResult", field("loaded", &R::loaded), field("errors", &R::errors));
  }
};

// The platform, TV and IoT repository URLs.
struct RepositoryConfig {
  std::string korvo_repository_url;
  std::string tv_repository_url;
  std::string iot_repository_url;
  std::optional<std::string> last_updated;
  bool is_valid = false;
  bool operator==(const RepositoryConfig&) const = default;

  static constexpr auto json_record() {
    using R = RepositoryConfig;
    using korvo::json::field;
    return korvo::json::record("RepositoryConfig", field("korvo_repository_url", &R::korvo_repository_url),
                               field("tv_repository_url", &R::tv_repository_url),
                               field("iot_repository_url", &R::iot_repository_url),
                               field("last_updated", &R::last_updated), field("is_valid", &R::is_valid));
  }
};

// Extension packages: one record from a parsed list element; a list from JSON text
// at the reader's position (the reader moves past it); a list written as JSON text.
korvo::Result<ExtensionPackageInfo> deserialize_extension_package_value(nlohmann::json value);
korvo::Result<std::vector<ExtensionPackageInfo>> deserialize_extension_package_list(korvo::json::TextReader& reader);
void serialize_extension_package_list(const std::vector<ExtensionPackageInfo>& list, std::string& out);
std::string extension_packages_to_json(std::vector<ExtensionPackageInfo> list);

// Extension SDKs.
korvo::Result<ExtensionInformation> deserialize_extension_info_value(nlohmann::json value);
void serialize_extension_info_list(const std::vector<ExtensionInformation>& list, std::string& out);
std::string extension_infos_to_json(std::vector<ExtensionInformation> list);

// The refresh reply: read from the whole reply text, written for the UI.
korvo::Result<ExtensionRefreshResult> parse_extension_refresh_result(std::string_view text);
std::string serialize_extension_refresh_result(ExtensionRefreshResult result);

// The repository configuration as the command's reply. Reading one from a command
// argument is korvo::json::from_value<RepositoryConfig>.
std::string serialize_repository_config(RepositoryConfig config);

}  // namespace stowline
