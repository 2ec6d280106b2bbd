#pragma once
// The pieces of the single-instance plug-in, apart for tests.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/app.h"

namespace host {

using SecondInstanceCallback = std::function<void(AppHandle, std::vector<std::string>, std::string)>;

namespace detail {

// "$XDG_RUNTIME_DIR/<identifier>.instance", or a per-uid name in /tmp.
std::string instance_socket_path(std::string_view identifier);

enum class ForwardResult { Forwarded, NoInstance, Unanswered };
// Hands args and cwd to the instance listening on `path`.
ForwardResult forward_to_running(const std::string& path, const std::vector<std::string>& args, const std::string& cwd);
// Binds and listens on `path` (0600), replacing a stale socket of this user.
korvo::Result<int> listen_for_instances(const std::string& path);

struct Forwarded {
  std::vector<std::string> args;
  std::string cwd;
};
korvo::Result<Forwarded> parse_forwarded(std::string_view line);

}  // namespace detail
}  // namespace host
