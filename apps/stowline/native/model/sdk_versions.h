#pragma once
// Which platform versions the SDK status reports as installed, keyed as the UI expects.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace stowline {

// The DevGroups whose status items count towards the installed versions (exact, case-sensitive).
inline constexpr std::string_view kAdvancedSdkDevGroups[] = {"TV", "Korvo", "korvo", "KORVO",
                                                             "IOT-Headed + Mobile"};

bool is_advanced_sdk_dev_group(std::string_view dev_group);

// "7.0-TV" for the DevGroup "TV", "7.0-Korvo" for the other advanced groups.
std::string installed_version_key(std::string_view platform_version, std::string_view dev_group);

// Walks `status`'s member `result` and fills the key -> installed flag map; every line it would
// write as a trace (without the command prefix) is appended to `trace` in order.
std::map<std::string, bool> installed_versions_from_status(const nlohmann::json& status,
                                                           std::vector<std::string>& trace);

// {"7.0-Korvo": true, "6.0-TV": false}
std::string render_installed_versions(const std::map<std::string, bool>& versions);

// {"TV", "Korvo", ...}
std::string render_advanced_dev_groups();

}  // namespace stowline
