/*
 * Builds the error texts for bad command arguments. invalid_args frames a cause for command c and
 * key k as "invalid args `k` for command `c`: " followed by the cause. The detail helpers write
 * the causes for a missing key and for a value sent as a bytes payload.
 */
#include "host/args.h"

namespace host {

std::string invalid_args(std::string_view command, std::string_view key, std::string_view cause) {
  std::string s = "invalid args `";
  s.append(key).append("` for command `").append(command).append("`: ").append(cause);
  return s;
}

namespace detail {

std::string missing_key_cause(std::string_view command, std::string_view key) {
  std::string s = "command ";
  s.append(command).append(" missing required key ").append(key);
  return s;
}

std::string bytes_payload_cause(std::string_view command, std::string_view key) {
  std::string s = "command ";
  s.append(command).append(" expected a value for key ").append(key).append(" but the IPC call used a bytes payload");
  return s;
}

}  // namespace detail
}  // namespace host
