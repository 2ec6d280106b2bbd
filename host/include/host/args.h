#pragma once
// Reading one IPC argument from an invocation, with the host's argument error
// texts. The value itself is converted by the caller's reader (e.g. the JSON
// record codec), whose message becomes the cause.

#include <optional>
#include <string>
#include <string_view>

#include "host/app.h"
#include "korvo/result.h"

namespace host {

// "invalid args `key` for command `command`: cause"
std::string invalid_args(std::string_view command, std::string_view key, std::string_view cause);

// Required argument: fails when the member is absent (null goes to `read`,
// which rejects it as the wrong type) or when the call carried raw bytes.
// `read` : const nlohmann::json& -> korvo::Result<T>.
template <typename T, typename Read>
korvo::Result<T> required_arg(const Invocation& inv, std::string_view key, Read read);

// Optional argument: absent or null gives no value.
template <typename T, typename Read>
korvo::Result<std::optional<T>> optional_arg(const Invocation& inv, std::string_view key, Read read);

// Reader for an argument that is only read: the value where it stands in the
// invocation's arguments, not a copy; valid while the invocation lives.
inline korvo::Result<const nlohmann::json*> json_in_place(const nlohmann::json& j) { return &j; }
// An optional argument read in place, or `fallback` when it is absent or null.
inline const nlohmann::json& in_place_or(const std::optional<const nlohmann::json*>& arg,
                                         const nlohmann::json& fallback) {
  return arg ? **arg : fallback;
}

namespace detail {
std::string missing_key_cause(std::string_view command, std::string_view key);
std::string bytes_payload_cause(std::string_view command, std::string_view key);
}  // namespace detail

template <typename T, typename Read>
korvo::Result<T> required_arg(const Invocation& inv, std::string_view key, Read read) {
  if (inv.bytes()) return korvo::error(invalid_args(inv.command(), key, detail::bytes_payload_cause(inv.command(), key)));
  const auto& a = inv.args();
  auto it = a.is_object() ? a.find(std::string(key)) : a.end();
  if (it == a.end()) return korvo::error(invalid_args(inv.command(), key, detail::missing_key_cause(inv.command(), key)));
  korvo::Result<T> r = read(*it);
  if (!r) return korvo::error(invalid_args(inv.command(), key, r.error()));
  return r;
}

template <typename T, typename Read>
korvo::Result<std::optional<T>> optional_arg(const Invocation& inv, std::string_view key, Read read) {
  if (inv.bytes()) return korvo::error(invalid_args(inv.command(), key, detail::bytes_payload_cause(inv.command(), key)));
  const auto& a = inv.args();
  auto it = a.is_object() ? a.find(std::string(key)) : a.end();
  if (it == a.end() || it->is_null()) return std::optional<T>();
  korvo::Result<T> r = read(*it);
  if (!r) return korvo::error(invalid_args(inv.command(), key, r.error()));
  return std::optional<T>(std::move(r).value());
}

}  // namespace host
