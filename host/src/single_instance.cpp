// Single instance: the launch that takes the instance lock (flock on a file
// beside the socket) listens on a per-user Unix socket named after the
// identifier; a later launch hands it its arguments and working directory (one
// JSON line, answered "ok") and ends with exit code 0. Both sides check with
// SO_PEERCRED that the peer runs as the same user. Only the lock holder ever
// replaces or removes the socket file, and it removes only the one it bound.
// A peer gets a second to send its line; a few are served at once, the rest
// wait in the backlog.
#include "single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "korvo/json/parse.h"

namespace host {

namespace detail {

namespace {

constexpr std::size_t kMaxMessage = 1 << 20;

bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

sockaddr_un address_of(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

// The running instance's files: the socket goes before the lock is let go.
struct InstanceFiles {
  std::string path;
  InstanceSocket socket;
  int lock_fd = -1;
  ~InstanceFiles() {
    remove_own_socket(path, socket);
    if (lock_fd >= 0) ::close(lock_fd);
  }
};

}  // namespace

std::string instance_socket_path(std::string_view identifier) {
  std::string name;
  for (unsigned char c : identifier) name += std::isalnum(c) || c == '.' || c == '-' || c == '_' ? char(c) : '_';
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir && *dir) return std::string(dir) + "/" + name + ".instance";
  return "/tmp/" + name + "-" + std::to_string(getuid()) + ".instance";
}

korvo::Result<int> take_instance_lock(const std::string& socket_path) {
  std::string lock_path = socket_path + ".lock";
  mode_t old = ::umask(0077);
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  ::umask(old);
  if (fd < 0) return korvo::error("cannot open " + lock_path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    ::close(fd);
    return korvo::error(lock_path + " is not this user's instance lock");
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  int why = errno;
  ::close(fd);
  if (why == EWOULDBLOCK) return -1;
  return korvo::error("cannot lock " + lock_path + ": " + std::strerror(why));
}

ForwardResult forward_to_running(const std::string& path, const std::vector<std::string>& args, const std::string& cwd) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return ForwardResult::NoInstance;
  timeval tv{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  auto addr = address_of(path);
  ForwardResult result = ForwardResult::NoInstance;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    result = ForwardResult::Unanswered;
    if (peer_is_same_user(fd)) {
      std::string msg = nlohmann::json{{"args", args}, {"cwd", cwd}}.dump(-1, ' ', false,
                                                                          nlohmann::json::error_handler_t::replace) +
                        "\n";
      if (::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL) == ssize_t(msg.size())) {
        char reply[3] = {};
        if (::recv(fd, reply, sizeof reply, MSG_WAITALL) == 3 && std::string_view(reply, 3) == "ok\n")
          result = ForwardResult::Forwarded;
      }
    }
  }
  ::close(fd);
  return result;
}

korvo::Result<InstanceSocket> listen_for_instances(const std::string& path) {
  struct stat st {};
  // A socket left behind by an instance that is gone: the caller holds the lock.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid())
      return korvo::error(path + " exists and is not this user's instance socket");
    ::unlink(path.c_str());
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return korvo::error(std::strerror(errno));
  auto addr = address_of(path);
  mode_t old = ::umask(0077);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (rc != 0 || ::listen(fd, 16) != 0 || ::lstat(path.c_str(), &st) != 0) {
    std::string why = std::strerror(errno);
    ::close(fd);
    return korvo::error("cannot listen on " + path + ": " + why);
  }
  return InstanceSocket{fd, st.st_dev, st.st_ino};
}

void remove_own_socket(const std::string& path, const InstanceSocket& own) {
  struct stat st {};
  if (own.fd >= 0 && ::lstat(path.c_str(), &st) == 0 && st.st_dev == own.dev && st.st_ino == own.ino)
    ::unlink(path.c_str());
}

Claim claim_instance(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                     std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    auto lock = take_instance_lock(path);
    if (!lock) return Claim{Claim::Role::Ordinary, -1, {}, lock.error()};
    if (*lock >= 0) {
      auto socket = listen_for_instances(path);
      if (!socket) {
        ::close(*lock);
        return Claim{Claim::Role::Ordinary, -1, {}, socket.error()};
      }
      return Claim{Claim::Role::Instance, *lock, *socket, {}};
    }
    // A live instance holds the lock.
    switch (forward_to_running(path, args, cwd)) {
      case ForwardResult::Forwarded: return Claim{Claim::Role::Forwarded, -1, {}, {}};
      case ForwardResult::Unanswered:
        return Claim{Claim::Role::Ordinary, -1, {}, "the running instance did not answer"};
      case ForwardResult::NoInstance: break;  // not listening yet, or just ending
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return Claim{Claim::Role::Ordinary, -1, {}, "the running instance is not listening"};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

korvo::Result<Forwarded> parse_forwarded(std::string_view line) {
  auto parsed = korvo::json::parse(line);
  if (!parsed) return korvo::error("malformed instance message");
  const auto& j = *parsed;
  if (!j.is_object() || !j.contains("args") || !j.at("args").is_array() || !j.contains("cwd") ||
      !j.at("cwd").is_string())
    return korvo::error("malformed instance message");
  Forwarded f;
  for (const auto& a : j.at("args")) {
    if (!a.is_string()) return korvo::error("malformed instance message");
    f.args.push_back(a.get<std::string>());
  }
  f.cwd = j.at("cwd").get<std::string>();
  return f;
}

InstanceServer::InstanceServer(Socket::acceptor acceptor, Deliver deliver, ServeLimits limits)
    : acceptor_(std::move(acceptor)),
      deliver_(std::move(deliver)),
      limits_(limits),
      slot_freed_(acceptor_.get_executor()) {}

std::shared_ptr<InstanceServer> InstanceServer::start(Socket::acceptor acceptor, Deliver deliver,
                                                      ServeLimits limits) {
  std::shared_ptr<InstanceServer> self(new InstanceServer(std::move(acceptor), std::move(deliver), limits));
  boost::asio::co_spawn(self->acceptor_.get_executor(), accept_loop(self), boost::asio::detached);
  return self;
}

void InstanceServer::stop() {
  boost::asio::dispatch(acceptor_.get_executor(), [this] {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    slot_freed_.cancel();
  });
}

Task<void> InstanceServer::accept_loop(std::shared_ptr<InstanceServer> self) {
  constexpr auto nothrow = boost::asio::as_tuple(boost::asio::use_awaitable);
  auto backoff = self->limits_.first_backoff;
  while (self->acceptor_.is_open()) {
    // At the cap, further launches wait in the backlog until a turn ends.
    while (self->serving_ >= self->limits_.max_peers && self->acceptor_.is_open()) {
      self->slot_freed_.expires_at(boost::asio::steady_timer::time_point::max());
      co_await self->slot_freed_.async_wait(nothrow);
    }
    auto [ec, peer] = co_await self->acceptor_.async_accept(nothrow);
    if (ec == boost::asio::error::operation_aborted || !self->acceptor_.is_open()) co_return;
    if (ec) {
      // Out of descriptors, most likely: try again after a pause, not at once.
      ++self->accept_errors_;
      boost::asio::steady_timer pause(self->acceptor_.get_executor(), backoff);
      co_await pause.async_wait(nothrow);
      backoff = std::min(backoff * 2, self->limits_.max_backoff);
      continue;
    }
    backoff = self->limits_.first_backoff;
    ++self->serving_;
    boost::asio::co_spawn(self->acceptor_.get_executor(), serve(self, std::move(peer)), boost::asio::detached);
  }
}

Task<void> InstanceServer::serve(std::shared_ptr<InstanceServer> self, Socket::socket peer) {
  using namespace boost::asio::experimental::awaitable_operators;
  constexpr auto nothrow = boost::asio::as_tuple(boost::asio::use_awaitable);
  boost::asio::steady_timer deadline(peer.get_executor(), self->limits_.peer_deadline);
  std::optional<Forwarded> launch;
  if (peer_is_same_user(peer.native_handle())) {
    boost::asio::streambuf buf(kMaxMessage);
    // The line and the answer, both within the peer's deadline.
    auto read = co_await (boost::asio::async_read_until(peer, buf, '\n', nothrow) || deadline.async_wait(nothrow));
    if (read.index() == 0 && !std::get<0>(std::get<0>(read))) {
      const std::size_t n = std::get<1>(std::get<0>(read));
      std::string line(boost::asio::buffers_begin(buf.data()), boost::asio::buffers_begin(buf.data()) + n);
      if (auto f = parse_forwarded(line)) {
        auto ok = boost::asio::buffer("ok\n", 3);
        auto wrote = co_await (boost::asio::async_write(peer, ok, nothrow) || deadline.async_wait(nothrow));
        if (wrote.index() == 0 && !std::get<0>(std::get<0>(wrote))) launch = std::move(*f);
      }
    }
  }
  boost::system::error_code ignored;
  peer.close(ignored);
  --self->serving_;
  self->slot_freed_.cancel();
  if (launch) self->deliver_(std::move(*launch));
}

}  // namespace detail

Plugin single_instance(SecondInstanceCallback callback) {
  return Plugin{"single-instance", [callback](App& app) -> korvo::Result<void> {
                  std::string path = detail::instance_socket_path(app.context().identifier);
                  std::error_code ec;
                  std::string cwd = std::filesystem::current_path(ec).string();
                  auto claim = detail::claim_instance(path, app.handle().args(), cwd);
                  if (claim.role == detail::Claim::Role::Forwarded) {
                    app.exit(0);
                    return {};
                  }
                  if (claim.role == detail::Claim::Role::Ordinary) {
                    std::cerr << "single instance: " << claim.note << std::endl;
                    return {};
                  }
                  using Socket = detail::InstanceServer::Socket;
                  Socket::acceptor acceptor(boost::asio::make_strand(app.runtime().executor()), Socket(),
                                            claim.socket.fd);
                  // Removed, if still its own, when the application ends.
                  app.manage(std::make_shared<detail::InstanceFiles>(path, claim.socket, claim.lock_fd));
                  AppHandle handle = app.handle();
                  auto deliver = [handle, callback](detail::Forwarded f) {
                    // On a worker of its own: the callback waits for the main thread.
                    boost::asio::post(handle.runtime().executor(), [handle, callback, f = std::move(f)]() mutable {
                      try {
                        handle.run_on_main([&] { callback(handle, std::move(f.args), std::move(f.cwd)); });
                      } catch (const std::exception&) {
                        // The application is ending, or the callback failed: the launch is ignored.
                      }
                    });
                  };
                  // Lives as long as its accept loop, that is as long as the runtime.
                  detail::InstanceServer::start(std::move(acceptor), std::move(deliver));
                  return {};
                }};
}

}  // namespace host
