#pragma once
// The pieces of the single-instance plug-in, apart for tests.

#include <sys/types.h>

#include <chrono>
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

// The instance lock: "<socket path>.lock", held with flock by the running
// instance for its whole life, so that of two launches at once exactly one
// becomes the instance. The descriptor, or -1 when a live process holds it.
korvo::Result<int> take_instance_lock(const std::string& socket_path);

enum class ForwardResult { Forwarded, NoInstance, Unanswered };
// Hands args and cwd to the instance listening on `path`.
ForwardResult forward_to_running(const std::string& path, const std::vector<std::string>& args, const std::string& cwd);

// The running instance's socket and the identity of the file it bound.
struct InstanceSocket {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
};
// Binds and listens on `path` (0600), replacing a stale socket of this user.
// Only the holder of the instance lock calls it.
korvo::Result<InstanceSocket> listen_for_instances(const std::string& path);
// Removes the socket file if it is still the one `own` bound.
void remove_own_socket(const std::string& path, const InstanceSocket& own);

// What a launch is: the instance (it got the lock; it listens), forwarded to
// the instance (ends with exit code 0), or an ordinary program when the lock
// is held but nobody answers. A lock holder that is not listening yet is
// retried for up to `patience`; one that accepts but does not answer is left
// alone, its socket untouched.
struct Claim {
  enum class Role { Instance, Forwarded, Ordinary } role = Role::Ordinary;
  int lock_fd = -1;
  InstanceSocket socket;
  std::string note;  // why an ordinary program, when something failed
};
Claim claim_instance(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                     std::chrono::milliseconds patience = std::chrono::seconds(2));

struct Forwarded {
  std::vector<std::string> args;
  std::string cwd;
};
korvo::Result<Forwarded> parse_forwarded(std::string_view line);

}  // namespace detail
}  // namespace host
