#pragma once
// The one reader of what the SDK service announced:
//   <home>/.korvo.path.config        {"url": "<data folder>"}
//   <data folder>/server/conn.json   {"port", "token", ...}
// It returns what the files hold: the data folder and conn.json read into the
// caller's record (port, token, ...). Each program states where it calls it how it
// finds the profile folder, the records it reads the files into (nlohmann::json for
// a loose read), what an unusable path config means (a fallback data folder, or a
// failure), and which texts it makes of a ReadFailure.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "korvo/json/codec.h"
#include "korvo/service/files.h"

namespace korvo::service {

// Where reading stopped.
enum class ReadStep {
  path_config_read,    // the path config is missing, unreadable or not UTF-8
  path_config_parse,   // not JSON, or not the caller's path config record
  path_config_format,  // read loosely: not an object with a string member "url"
  conn_read,           // conn.json is missing, unreadable or not UTF-8
  conn_parse,          // not JSON, or not the caller's conn.json record
};

struct ReadFailure {
  ReadStep step;
  std::string path;    // the file being read
  std::string detail;  // the system's or the JSON reader's text ("" for path_config_format)
};

// A value read, or where and why reading stopped.
template <class T>
class [[nodiscard]] Read {
 public:
  Read(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Read(ReadFailure failure) : v_(std::in_place_index<1>, std::move(failure)) {}

  explicit operator bool() const { return v_.index() == 0; }
  T& operator*() { return std::get<0>(v_); }
  T* operator->() { return &std::get<0>(v_); }
  const ReadFailure& failure() const { return std::get<1>(v_); }

 private:
  std::variant<T, ReadFailure> v_;
};

template <class Conn>
struct Announcement {
  std::string data_dir;  // named by the path config, or the caller's fallback
  Conn conn;             // conn.json of that folder
};

namespace detail {
// The data folder a path config names: a loose read takes the member "url" of an
// object when it is a string; a record holds it as `url`.
inline const std::string* named_data_dir(const nlohmann::json& value) {
  if (!value.is_object()) return nullptr;
  auto it = value.find("url");
  return it != value.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}
template <class Record>
const std::string* named_data_dir(const Record& record) {
  return &record.url;
}

template <class T>
Read<T> read_json_file(const std::string& path, ReadStep read_step, ReadStep parse_step) {
  auto text = read_text_file(path);
  if (!text) return ReadFailure{read_step, path, text.error()};
  auto value = korvo::json::from_text<T>(*text);
  if (!value) return ReadFailure{parse_step, path, value.error()};
  return std::move(value).value();
}
}  // namespace detail

// The data folder that the path config at `path` names, the path config read as
// `PathConfig`.
template <class PathConfig>
Read<std::string> read_path_config(const std::string& path) {
  auto config = detail::read_json_file<PathConfig>(path, ReadStep::path_config_read, ReadStep::path_config_parse);
  if (!config) return config.failure();
  const std::string* dir = detail::named_data_dir(*config);
  if (dir == nullptr) return ReadFailure{ReadStep::path_config_format, path, ""};
  return *dir;
}

// conn.json at `path`, read as `Conn`.
template <class Conn>
Read<Conn> read_conn_json(const std::string& path) {
  return detail::read_json_file<Conn>(path, ReadStep::conn_read, ReadStep::conn_parse);
}

// Both files below the profile folder `home`, their paths joined: the data folder
// that the path config names and its conn.json. With `fallback_data_dir`, a path
// config that cannot be used selects that folder instead of failing; a conn.json
// missing from the named folder is not looked for in the fallback.
template <class PathConfig, class Conn>
Read<Announcement<Conn>> read_announcement(std::string_view home,
                                           std::optional<std::string> fallback_data_dir = std::nullopt) {
  auto named = read_path_config<PathConfig>(path_config_file(home));
  if (!named && !fallback_data_dir) return named.failure();
  std::string data_dir = named ? std::move(*named) : std::move(*fallback_data_dir);
  auto conn = read_conn_json<Conn>(conn_json_file(data_dir));
  if (!conn) return conn.failure();
  return Announcement<Conn>{std::move(data_dir), std::move(*conn)};
}

}  // namespace korvo::service
