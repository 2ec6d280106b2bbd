#pragma once
// The SDK service's connection settings as sigilbox keeps them: sigilbox's call of
// the announcement reader (korvo/service/announcement.h), with the profile folder
// from the password database ("." when it finds none), never failing (an unusable
// path config falls back to the default data directory, an unusable conn.json to port
// 12346 without a token), held in one process-wide store and handed out as copies.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "korvo/json/codec.h"
#include "korvo/result.h"

namespace sigilbox {

// .korvo.path.config: the service's data directory (a path, not a URL). Read strictly:
// a second `url` is an error; the one-element array form is accepted.
struct KorvoPathConfig {
  std::string url;

  static constexpr auto json_record() {
    return korvo::json::record("KorvoPathConfig", korvo::json::field("url", &KorvoPathConfig::url));
  }
};

// conn.json: other members (pid, startedAt, ...) are skipped.
struct ConnConfig {
  std::uint16_t port = kDefaultPort;
  std::optional<std::string> token;  // absent or null: no token

  static constexpr std::uint16_t kDefaultPort = 12346;
  bool operator==(const ConnConfig&) const = default;

  static constexpr auto json_record() {
    using R = ConnConfig;
    return korvo::json::record("ConnConfig", korvo::json::field("port", &R::port),
                               korvo::json::field("token", &R::token));
  }
};

// The two files' texts, read strictly as their records (as read_conn_config reads
// them); the errors are the JSON reader's.
korvo::Result<KorvoPathConfig> parse_korvo_path_config(std::string_view text);
korvo::Result<ConnConfig> parse_conn_config(std::string_view text);

// Reads both files below the profile folder `home` (none: the lookup failed, and "."
// stands in). Never fails.
ConnConfig read_conn_config(const std::optional<std::string>& home);
// The same with the profile folder of the current user (the password database).
ConnConfig read_conn_config();

// The stored settings; the first use fills the store.
ConnConfig conn_config();
// Reads both files afresh and replaces the stored settings with the result, unless
// a reload that started reading later has already stored its own; returns the
// stored settings.
ConnConfig load_conn_config();
// "ws://127.0.0.1:<port>/events?token=<token>" for the stored settings, the token
// percent-encoded as a query value; "Token not found in conn.json" without a token.
// (korvo::service::printable_events_url is the form that may be written down.)
korvo::Result<std::string> websocket_url();

// Tests: where the store looks for the profile folder from now on (default: the
// password database); the store is emptied and fills again at its next use.
void set_profile_folder_lookup(std::function<std::optional<std::string>()> lookup);

}  // namespace sigilbox
