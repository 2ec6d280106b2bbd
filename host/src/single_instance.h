#pragma once
// The pieces of the single-instance plug-in, apart for tests.

#include <sys/types.h>

#include <atomic>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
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

// How much the instance socket gives a peer: the time to send its line and get the
// answer, how many peers are served at once (later ones wait in the backlog), and
// the pause after a failed accept (doubling up to the longest, so that exhausted
// descriptors do not keep a thread busy).
struct ServeLimits {
  std::chrono::milliseconds peer_deadline{1000};
  std::size_t max_peers = 8;
  std::chrono::milliseconds first_backoff{50};
  std::chrono::milliseconds max_backoff{1000};
};

// The running instance's side of the socket. Every step runs on the acceptor's
// executor, which must be a strand (or a one-thread context); `deliver` is called
// there for each well-formed launch, after the launch was answered "ok", and must
// not block.
class InstanceServer {
 public:
  using Socket = boost::asio::local::stream_protocol;
  using Deliver = std::function<void(Forwarded)>;

  static std::shared_ptr<InstanceServer> start(Socket::acceptor acceptor, Deliver deliver, ServeLimits limits = {});
  // Stops accepting; peers being served finish within their deadline.
  void stop();

  std::size_t serving() const { return serving_; }
  std::size_t accept_errors() const { return accept_errors_; }

 private:
  InstanceServer(Socket::acceptor acceptor, Deliver deliver, ServeLimits limits);
  static Task<void> accept_loop(std::shared_ptr<InstanceServer> self);
  static Task<void> serve(std::shared_ptr<InstanceServer> self, Socket::socket peer);

  Socket::acceptor acceptor_;
  Deliver deliver_;
  ServeLimits limits_;
  boost::asio::steady_timer slot_freed_;  // cancelled when a peer's turn ends
  std::atomic<std::size_t> serving_{0};
  std::atomic<std::size_t> accept_errors_{0};
};

}  // namespace detail
}  // namespace host
