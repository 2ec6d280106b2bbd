/*
 * Works out, from an optional version and an optional label, the texts an SDK install or uninstall
 * shares: an id, a kind and a version text. It also builds the request body and stamps the current
 * UTC time.
 */
#include "model/sdk_operation.h"

#include <chrono>
#include <ctime>

namespace stowline {

SdkOperationTarget sdk_operation_target(const std::optional<std::string>& version,
                                        const std::optional<std::string>& label) {
  SdkOperationTarget target;
  // The label wins over the version: version "7.0" with label "TV-7.0" gives process_id "TV-7.0",
  // kind "TV SDK" and version_text "7.0".
  target.process_id = label ? *label : version ? *version : "SDK";
  // The match is case-sensitive, so a label holding only "tv" gives "Korvo SDK", as does no label
  // at all.
  target.kind_text =
      label && label->find("TV") != std::string::npos ? "TV SDK" : "Korvo SDK";
  target.version_text = version ? *version : "latest";
  return target;
}

nlohmann::json sdk_operation_body(const std::optional<std::string>& version,
                                  const std::optional<std::string>& label) {
  // Starting from an explicit object makes an empty body serialize as {} instead of null.
  nlohmann::json body = nlohmann::json::object();
  if (version) body["version"] = *version;
  if (label) body["label"] = *label;
  return body;
}

std::string utc_now_text() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  // gmtime_r fills `parts` in UTC without sharing a static buffer between threads.
  gmtime_r(&now, &parts);
  char text[32];
  // The formatted text is 20 characters plus the terminator, well within 32.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace stowline
