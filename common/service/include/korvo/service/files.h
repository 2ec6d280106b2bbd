#pragma once
// Where the local SDK service announces itself, and the addresses it serves at
// (announcement.h reads the files):
//   <home>/.korvo.path.config               {"url": "<data dir>"}
//   <data dir>/server/conn.json             {"port", "token", ...}
// with "<home>/.korvo-extension-platform" as the data directory a reader falls back
// to. What a reader does when a file is missing or malformed is its own policy.

#include <cstdint>
#include <string>
#include <string_view>

#include "korvo/result.h"

namespace korvo::service {

inline constexpr std::string_view kPathConfigName = ".korvo.path.config";
inline constexpr std::string_view kDefaultDataDirName = ".korvo-extension-platform";

// `base` and `name` joined by "/", adding the separator only where it is missing.
std::string join_path(std::string_view base, std::string_view name);

std::string path_config_file(std::string_view home);   // <home>/.korvo.path.config
std::string default_data_dir(std::string_view home);   // <home>/.korvo-extension-platform
std::string conn_json_file(std::string_view data_dir); // <data dir>/server/conn.json

// The whole file, which must be valid UTF-8. Errors: the system's text with its
// code ("No such file or directory (os error 2)"), or
// "stream did not contain valid UTF-8".
korvo::Result<std::string> read_text_file(const std::string& path);

// "http://127.0.0.1:<port>/api/v1", under which every path of the service's HTTP API lies.
std::string api_url(std::uint64_t port);

// "ws://127.0.0.1:<port>/events?token=<token>", the token percent-encoded as one
// query value so that none of its characters can change the URL.
std::string events_url(std::uint16_t port, std::string_view token);
// The same address as it may be written to a log: the token shown as "***".
std::string printable_events_url(std::uint16_t port);

}  // namespace korvo::service
