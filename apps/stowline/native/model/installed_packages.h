#pragma once
// Turning the service's installed-package lists into the rows the UI shows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "korvo/json/codec.h"

namespace stowline {

// One installed package as the UI receives it (field order is the JSON key order).
struct PackageRow {
  std::string dev_group;
  std::string id;
  std::string name;
  std::string version;
  std::string description;
  std::string platform_version;
  std::string install_state;
  std::string package_type;
  std::string category;
  bool is_required = false;
  std::optional<std::vector<std::string>> dependencies;
  std::optional<std::string> size;
  std::optional<std::string> available_version;
  std::optional<std::string> error_message;
  bool operator==(const PackageRow&) const = default;

  static constexpr auto json_record() {
    using R = PackageRow;
    using korvo::json::field;
    return korvo::json::record(
        "PackageRow", field("dev_group", &R::dev_group), field("id", &R::id),
        field("name", &R::name), field("version", &R::version),
        field("description", &R::description), field("platform_version", &R::platform_version),
        field("install_state", &R::install_state), field("package_type", &R::package_type),
        field("category", &R::category), field("is_required", &R::is_required),
        field("dependencies", &R::dependencies), field("size", &R::size),
        field("available_version", &R::available_version),
        field("error_message", &R::error_message));
  }
};

// The texts of the string elements of `array`, in order; other elements are skipped.
std::vector<std::string> collect_string_array(const nlohmann::json& array);

// Appends one row per usable entry of `reply`'s member `result` (an array of objects with text
// `DevGroup`, `Package`, `Version`). Anything else gives no rows.
void append_package_rows(const nlohmann::json& reply, std::string_view package_type,
                         std::vector<PackageRow>& rows);

}  // namespace stowline
