#include "korvo/platform/links.h"

#include <nlohmann/json.hpp>
#include <string>

namespace korvo::platform {

// links.json as the build compiled it in.
extern const std::string_view links_json[];

std::string_view issue_report_url() {
  static const std::string url = nlohmann::json::parse(links_json[0]).at("issueReportUrl").get<std::string>();
  return url;
}

}  // namespace korvo::platform
