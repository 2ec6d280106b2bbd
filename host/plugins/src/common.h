#pragma once
// What every plug-in of this library shares: the command table behind the
// gate, the scope of an admitted call, argument readers and the texts pages
// see. No desktop toolkit types here.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "host/acl/authority.h"
#include "host/app.h"
#include "korvo/result.h"

namespace host::plugins::detail {

// ---- texts ----

inline std::string not_supported(std::string_view command) {
  return "Command " + std::string(command) + " is not supported by this host";
}
inline std::string notification_failed(std::string_view cause) {
  return "Failed to send notification: " + std::string(cause);
}

// ---- the gate ----

// Admits or refuses one host command for the page that sent it. Deny by
// default: without an authority every host command is refused.
korvo::Result<void> admit(const acl::Authority* authority, const CommandCall& call);

// The scope that applies to an admitted call (its command scopes, then its
// feature's scope); empty when none applies.
acl::FeatureScope scope_of(const acl::Authority* authority, const Invocation& inv);
acl::FeatureScope scope_of(const Invocation& inv);

// ---- commands ----

// The host commands this library carries, by key. Every key of the grants
// and every key added here is registered with the host once, as a lookup in
// this table, so that a granted command nobody carries answers
// `not_supported` and plug-ins may be registered in any order.
class CommandTable {
 public:
  void add(std::string key, CommandHandler handler);
  // Runs the command, or answers `not_supported`.
  void dispatch(Invocation inv) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, CommandHandler, std::less<>> handlers_;
};

// Installs the built-in part once per application (gate, window, webview and
// application commands, drag regions) and returns the shared table.
std::shared_ptr<CommandTable> install_builtins(const App& app);

// Adds one command: to the table, and to the host's registry as a lookup.
void add_command(const App& app, std::string key, CommandHandler handler);

// Maximizes a window, or restores it when it is maximized.
korvo::Result<void> maximize_or_restore(const Window& w);

// ---- arguments ----

korvo::Result<std::string> text(const nlohmann::json& j);
korvo::Result<bool> boolean(const nlohmann::json& j);
korvo::Result<nlohmann::json> any(const nlohmann::json& j);
// Bytes as pages send and receive them: a list of numbers 0 to 255.
korvo::Result<std::string> byte_list(const nlohmann::json& j);
nlohmann::json to_byte_list(std::string_view bytes);

}  // namespace host::plugins::detail
