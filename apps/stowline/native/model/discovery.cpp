#include "model/discovery.h"

#include <nlohmann/json.hpp>

#include "korvo/profile/profile.h"
#include "korvo/service/files.h"

namespace stowline {
namespace {

using korvo::service::read_text_file;

// The member `url` when `value` is an object holding it as a string.
const std::string* url_of(const nlohmann::json& value) {
  if (!value.is_object()) return nullptr;
  auto it = value.find("url");
  if (it == value.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

// Steps shared by the command reader: conn.json of the data directory, parsed.
korvo::Result<nlohmann::json> read_conn_json() {
  auto home = korvo::profile::home_from_env();
  if (!home) return korvo::error("HOME environment variable not set");
  // Concatenated, not joined: an empty data directory names the root's server folder.
  std::string path = resolve_data_dir(*home) + "/server/conn.json";
  auto text = read_text_file(path);
  if (!text) return korvo::error("Failed to read config file at " + path + ": " + text.error());
  auto value = korvo::json::from_text<nlohmann::json>(*text);
  if (!value) return korvo::error("Failed to parse config JSON: " + value.error());
  return std::move(value).value();
}

korvo::Result<std::uint64_t> port_of(const nlohmann::json& conn) {
  if (conn.is_object()) {
    auto it = conn.find("port");
    if (it != conn.end() && it->is_number_unsigned()) return it->get<std::uint64_t>();
  }
  return korvo::error("Port not found in config file");
}

}  // namespace

std::string resolve_data_dir(std::string_view profile_dir) {
  const std::string profile(profile_dir);
  if (auto text = read_text_file(profile + "/" + std::string(korvo::service::kPathConfigName))) {
    if (auto value = korvo::json::from_text<nlohmann::json>(*text)) {
      if (const std::string* url = url_of(*value)) return *url;
    }
  }
  return profile + "/" + std::string(korvo::service::kDefaultDataDirName);
}

korvo::Result<std::uint64_t> read_server_port() {
  auto conn = read_conn_json();
  if (!conn) return korvo::error(conn.error());
  return port_of(*conn);
}

korvo::Result<PortAndToken> read_connection_info() {
  auto conn = read_conn_json();
  if (!conn) return korvo::error(conn.error());
  auto port = port_of(*conn);
  if (!port) return korvo::error(port.error());
  auto it = conn->find("token");
  if (it == conn->end() || !it->is_string()) return korvo::error("Token not found in config file");
  return PortAndToken{*port, it->get<std::string>()};
}

korvo::Result<ConnConfig> read_conn_config() { return read_conn_config(korvo::profile::home_from_passwd()); }

korvo::Result<ConnConfig> read_conn_config(const std::optional<std::string>& profile_dir) {
  if (!profile_dir) return korvo::error("Could not find home directory");
  auto text = read_text_file(korvo::service::path_config_file(*profile_dir));
  if (!text) return korvo::error("Failed to read .korvo.path.config: " + text.error());
  auto value = korvo::json::from_text<nlohmann::json>(*text);
  if (!value) return korvo::error("Failed to parse .korvo.path.config: " + value.error());
  const std::string* url = url_of(*value);
  if (url == nullptr) return korvo::error("Invalid .korvo.path.config format");
  auto conn_text = read_text_file(korvo::service::conn_json_file(*url));
  if (!conn_text) return korvo::error("Failed to read conn.json: " + conn_text.error());
  auto conn = parse_conn_config(*conn_text);
  if (!conn) return korvo::error("Failed to parse conn.json: " + conn.error());
  return conn;
}

korvo::Result<ConnConfig> parse_conn_config(std::string_view text) {
  return korvo::json::from_text<ConnConfig>(text);
}

}  // namespace stowline
