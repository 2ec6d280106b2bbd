/*
 * Reads the service's announcement files in two ways. The command reader loads conn.json as a
 * loose JSON value from the data directory under HOME and picks the port and token out of it by
 * hand. The socket reader lets the announcement reader parse the path config and conn.json into
 * ConnConfig under the password database's home folder. Each reader turns a failure into its own
 * error text, chosen by the step where reading stopped.
 */
#include "model/discovery.h"

#include <nlohmann/json.hpp>

#include "korvo/profile/profile.h"
#include "korvo/service/announcement.h"

namespace stowline {
namespace {

namespace service = korvo::service;
using service::ReadStep;

// The command reader's conn.json, parsed; its profile folder comes from HOME.
korvo::Result<nlohmann::json> command_reader_conn() {
  // An unset HOME is an error here; the command reader has no other way to find the profile
  // folder.
  auto home = korvo::profile::home_from_env();
  if (!home) return korvo::error("HOME environment variable not set");
  // Concatenated, not joined: an empty data directory names the root's server folder.
  auto conn = service::read_conn_json<nlohmann::json>(resolve_data_dir(*home) + "/server/conn.json");
  if (conn) return std::move(*conn);
  // A read failure names the file's path; every other failing step is reported as a parse failure.
  const service::ReadFailure& f = conn.failure();
  if (f.step == ReadStep::conn_read) return korvo::error("Failed to read config file at " + f.path + ": " + f.detail);
  return korvo::error("Failed to parse config JSON: " + f.detail);
}

// Only unsigned integers pass: 8080 gives 8080, while -1, 8080.5 or "8080" give the not-found
// error, as does a conn.json that is not an object.
korvo::Result<std::uint64_t> port_of(const nlohmann::json& conn) {
  if (conn.is_object()) {
    auto it = conn.find("port");
    if (it != conn.end() && it->is_number_unsigned()) return it->get<std::uint64_t>();
  }
  return korvo::error("Port not found in config file");
}

// The socket reader's texts, by the step where reading stopped.
std::string socket_reader_text(const service::ReadFailure& f) {
  switch (f.step) {
    case ReadStep::path_config_read: return "Failed to read .korvo.path.config: " + f.detail;
    case ReadStep::path_config_parse: return "Failed to parse .korvo.path.config: " + f.detail;
    case ReadStep::path_config_format: return "Invalid .korvo.path.config format";
    case ReadStep::conn_read: return "Failed to read conn.json: " + f.detail;
    // Falls through to the parse text after the switch, which also covers any other step.
    case ReadStep::conn_parse: break;
  }
  return "Failed to parse conn.json: " + f.detail;
}

}  // namespace

// When the path config is missing or unusable, the default applies; for profile /home/u that is
// /home/u/ followed by kDefaultDataDirName.
std::string resolve_data_dir(std::string_view profile_dir) {
  const std::string profile(profile_dir);
  auto named = service::read_path_config<nlohmann::json>(profile + "/" + std::string(service::kPathConfigName));
  if (named) return std::move(*named);
  return profile + "/" + std::string(service::kDefaultDataDirName);
}

korvo::Result<std::uint64_t> read_server_port() {
  auto conn = command_reader_conn();
  if (!conn) return korvo::error(conn.error());
  return port_of(*conn);
}

korvo::Result<PortAndToken> read_connection_info() {
  auto conn = command_reader_conn();
  if (!conn) return korvo::error(conn.error());
  auto port = port_of(*conn);
  if (!port) return korvo::error(port.error());
  auto it = conn->find("token");
  // A token that is absent or not a string fails the whole read, even with a valid port.
  if (it == conn->end() || !it->is_string()) return korvo::error("Token not found in config file");
  return PortAndToken{*port, it->get<std::string>()};
}

korvo::Result<ConnConfig> read_conn_config() { return read_conn_config(korvo::profile::home_from_passwd()); }

korvo::Result<ConnConfig> read_conn_config(const std::optional<std::string>& profile_dir) {
  if (!profile_dir) return korvo::error("Could not find home directory");
  // The path config read loosely and without a fallback folder, conn.json strictly.
  auto read = service::read_announcement<nlohmann::json, ConnConfig>(*profile_dir);
  if (!read) return korvo::error(socket_reader_text(read.failure()));
  return std::move(read->conn);
}

korvo::Result<ConnConfig> parse_conn_config(std::string_view text) {
  return korvo::json::from_text<ConnConfig>(text);
}

}  // namespace stowline
