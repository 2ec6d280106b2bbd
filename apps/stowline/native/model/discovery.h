#pragma once
// Finding the SDK service: stowline's two calls of the announcement reader
// (korvo/service/announcement.h), with different rules:
//  - the command reader (read_server_port, read_connection_info) takes the profile
//    folder from HOME, falls back to a default data directory when the path config is
//    unusable, and reads conn.json as a loose JSON value;
//  - the socket reader (read_conn_config) takes the profile folder from the password
//    database, has no fallback, and reads conn.json strictly into ConnConfig.
// Nothing is cached: every call reads the files anew. Nothing is logged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "korvo/json/codec.h"
#include "korvo/result.h"

namespace stowline {

// conn.json as the event socket reads it; every member is required.
struct ConnConfig {
  std::uint16_t port = 0;
  std::string token;
  std::uint32_t pid = 0;
  std::string startedAt;
  bool operator==(const ConnConfig&) const = default;

  static constexpr auto json_record() {
    using R = ConnConfig;
    using korvo::json::field;
    return korvo::json::record("ConnConfig", field("port", &R::port), field("token", &R::token),
                               field("pid", &R::pid), field("startedAt", &R::startedAt));
  }
};

struct PortAndToken {
  std::uint64_t port = 0;
  std::string token;
};

// The data directory named by the path config in `profile_dir`, or the default
// ".korvo-extension-platform" there. Paths are joined with "/" by concatenation.
std::string resolve_data_dir(std::string_view profile_dir);

// The command reader: the port of conn.json (any non-negative integer) ...
korvo::Result<std::uint64_t> read_server_port();
// ... and with it the token.
korvo::Result<PortAndToken> read_connection_info();

// The socket reader, with the profile folder from the password database.
korvo::Result<ConnConfig> read_conn_config();
// The same with the profile folder given (none: the lookup found nothing).
korvo::Result<ConnConfig> read_conn_config(const std::optional<std::string>& profile_dir);

// conn.json's text read strictly into ConnConfig; the error is the JSON reader's.
korvo::Result<ConnConfig> parse_conn_config(std::string_view text);

}  // namespace stowline
