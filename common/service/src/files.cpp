/*
 * Builds the service's file paths and loopback URLs, and reads whole files as UTF-8 text.
 * join_path adds '/' only when base is non-empty and lacks one, so ("/h", "x") and ("/h/", "x")
 * both give "/h/x" and ("", "x") gives "x".
 */
#include "korvo/service/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "korvo/json/utf8.h"
#include "korvo/net/percent.h"

namespace korvo::service {

std::string join_path(std::string_view base, std::string_view name) {
  std::string out(base);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string path_config_file(std::string_view home) { return join_path(home, kPathConfigName); }

std::string default_data_dir(std::string_view home) { return join_path(home, kDefaultDataDirName); }

std::string conn_json_file(std::string_view data_dir) {
  // Two joins give <data dir>/server/conn.json.
  return join_path(join_path(data_dir, "server"), "conn.json");
}

korvo::Result<std::string> read_text_file(const std::string& path) {
  // Gives, for example, "No such file or directory (os error 2)", the form the announcement tests
  // expect.
  auto os_error = [](int code) {
    return korvo::error(std::error_code(code, std::generic_category()).message() + " (os error " +
                        std::to_string(code) + ")");
  };
  // O_CLOEXEC keeps the descriptor from passing into child processes.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error(errno);
  std::string text;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A read interrupted by a signal is retried instead of failing.
      if (errno == EINTR) continue;
      // errno is saved before close, which may overwrite it.
      int code = errno;
      ::close(fd);
      return os_error(code);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // UTF-8 is checked once over the whole text, so a character split across two 8 KiB reads is
  // accepted.
  if (!korvo::json::valid_utf8(text)) return korvo::error("stream did not contain valid UTF-8");
  return text;
}

namespace {
// "<scheme>://127.0.0.1:<port>": the service listens on the loopback address only.
std::string on_loopback(std::string_view scheme, std::uint64_t port) {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
}
}  // namespace

std::string api_url(std::uint64_t port) { return on_loopback("http", port) + "/api/v1"; }

std::string events_url(std::uint16_t port, std::string_view token) {
  // Only the token is encoded; the host, port and path are fixed text.
  return on_loopback("ws", port) + "/events?token=" + korvo::net::encode_query_value(token);
}

std::string printable_events_url(std::uint16_t port) { return on_loopback("ws", port) + "/events?token=***"; }

}  // namespace korvo::service
