#pragma once
// Values an SDK install or uninstall works out once from its arguments and shares between steps.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace stowline {

struct SdkOperationTarget {
  std::string process_id;    // the label, else the version, else "SDK"
  std::string kind_text;     // "TV SDK" when the label contains "TV", else "Korvo SDK"
  std::string version_text;  // the version, else "latest"
};

SdkOperationTarget sdk_operation_target(const std::optional<std::string>& version,
                                        const std::optional<std::string>& label);

// {"label": ..., "version": ...} with only the members that were given.
nlohmann::json sdk_operation_body(const std::optional<std::string>& version,
                                  const std::optional<std::string>& label);

// The current UTC time as YYYY-MM-DDTHH:MM:SSZ.
std::string utc_now_text();

}  // namespace stowline
