/*
 * Checks single-instance start-up over a Unix socket. A launch either becomes the instance,
 * holding a lock and listening on the socket, or sends its arguments and working directory to the
 * instance as one JSON line and waits for "ok". claim_instance decides the role, while
 * listen_for_instances, forward_to_running, parse_forwarded and remove_own_socket are also tested
 * on their own. InstanceServer runs on a private io_context so the tests can check per-peer
 * deadlines, a cap on peers served at once, and backoff when accept fails. Every test works in a
 * temporary folder that TearDown removes.
 */
#include "single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <atomic>
#include <algorithm>

namespace {

namespace fs = std::filesystem;

class SingleInstance : public testing::Test {
 protected:
  // The folder name joins the process id and the test name, so concurrent runs and separate tests
  // do not share a socket path.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("host-si-" + std::to_string(getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = (dir_ / "app.instance").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string path_;
};

// The socket path is the app id plus ".instance" inside XDG_RUNTIME_DIR. Slashes become
// underscores, so "a/../b" turns into "a_.._b" and cannot leave the folder. Without the variable,
// the path falls back to /tmp with the user id appended, as in "/tmp/x-1000.instance" for uid
// 1000.
TEST_F(SingleInstance, SocketPathFollowsRuntimeDir) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  EXPECT_EQ(host::detail::instance_socket_path("com.brevane.korvo.stowline"),
            (dir_ / "com.brevane.korvo.stowline.instance").string());
  EXPECT_EQ(host::detail::instance_socket_path("a/../b"), (dir_ / "a_.._b.instance").string());
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(host::detail::instance_socket_path("x"), "/tmp/x-" + std::to_string(getuid()) + ".instance");
  // Restores the caller's value; a variable that was unset before stays unset after the unsetenv
  // above.
  if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST_F(SingleInstance, ForwardsArgumentsAndDirectoryToTheListener) {
  auto fd = host::detail::listen_for_instances(path_);
  ASSERT_TRUE(fd) << fd.error();
  // The listener must leave no group permission bits on the socket file.
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::group_all, fs::perms::none);
  std::string received;
  // Plays the running instance: it reads until the message ends with a newline, then answers
  // "ok\n", which forward_to_running needs before it reports Forwarded.
  std::thread server([&] {
    int c = ::accept(fd->fd, nullptr, nullptr);
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(c, buf, sizeof buf, 0)) > 0) {
      received.append(buf, size_t(n));
      // Calling back() is valid here because n > 0 has just appended at least one byte.
      if (received.back() == '\n') break;
    }
    ::send(c, "ok\n", 3, MSG_NOSIGNAL);
    ::close(c);
  });
  // Non-ASCII text, spaces and quotes must survive the round trip through the JSON line unchanged.
  std::vector<std::string> args = {"/usr/bin/app", "--korvo-view=create-certificate", "ü \"q\""};
  EXPECT_EQ(host::detail::forward_to_running(path_, args, "/home/u/work"), host::detail::ForwardResult::Forwarded);
  server.join();
  ::close(fd->fd);
  auto f = host::detail::parse_forwarded(received);
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->args, args);
  EXPECT_EQ(f->cwd, "/home/u/work");
}

// Connecting to a leftover socket file fails, so the launch reports NoInstance, and
// listen_for_instances may then replace the stale file.
TEST_F(SingleInstance, StaleSocketDoesNotBlock) {
  // A socket file whose listener is gone.
  auto fd = host::detail::listen_for_instances(path_);
  ASSERT_TRUE(fd);
  ::close(fd->fd);
  ASSERT_TRUE(fs::is_socket(path_));
  EXPECT_EQ(host::detail::forward_to_running(path_, {"app"}, "/"), host::detail::ForwardResult::NoInstance);
  auto again = host::detail::listen_for_instances(path_);
  ASSERT_TRUE(again) << again.error();
  ::close(again->fd);
}

TEST_F(SingleInstance, NoInstanceWithoutSocket) {
  EXPECT_EQ(host::detail::forward_to_running(path_, {"app"}, "/"), host::detail::ForwardResult::NoInstance);
}

// Unlike the stale case above, the connect succeeds here, so the outcome is Unanswered rather than
// NoInstance.
TEST_F(SingleInstance, ListenerThatNeverAnswersIsNotAnInstance) {
  auto fd = host::detail::listen_for_instances(path_);
  ASSERT_TRUE(fd);
  // Accepted by the kernel's backlog, never answered: gives up after its time limit.
  EXPECT_EQ(host::detail::forward_to_running(path_, {"app"}, "/"), host::detail::ForwardResult::Unanswered);
  ::close(fd->fd);
}

// listen_for_instances may remove only a socket at the path; a regular file there makes it fail
// and is left in place.
TEST_F(SingleInstance, RefusesToReplaceAnythingButASocket) {
  std::ofstream(path_) << "not a socket";
  auto fd = host::detail::listen_for_instances(path_);
  ASSERT_FALSE(fd);
  EXPECT_TRUE(fs::is_regular_file(path_));
}

// Answers "ok" to `count` launches on the instance socket, then returns.
void answer_launches(int listen_fd, int count) {
  // Each launch gets at most 5 s to arrive; if one does not, the function returns early instead of
  // blocking the test.
  for (int i = 0; i < count; ++i) {
    pollfd p{listen_fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) return;
    int c = ::accept(listen_fd, nullptr, nullptr);
    char buf[4096];
    std::string line;
    ssize_t n;
    while (line.find('\n') == std::string::npos && (n = ::recv(c, buf, sizeof buf, 0)) > 0) line.append(buf, size_t(n));
    ::send(c, "ok\n", 3, MSG_NOSIGNAL);
    ::close(c);
  }
}

// lstat looks at the socket file itself; the result is 0 when the path cannot be examined.
ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Connects once and closes again: the result is true only when something is listening at path.
bool accepts_connections(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

using Role = host::detail::Claim::Role;

// Eight threads spin until all are ready and then claim at the same moment. Exactly one must
// become the Instance; the other seven must forward to it, and it answers them through
// answer_launches.
TEST_F(SingleInstance, LaunchesAtTheSameMomentGiveOneInstance) {
  constexpr int kLaunches = 8;
  std::vector<Role> roles(kLaunches);
  std::vector<host::detail::Claim> instances;
  std::mutex mu;
  std::atomic<int> ready{0};
  std::vector<std::thread> launches;
  for (int i = 0; i < kLaunches; ++i) {
    launches.emplace_back([&, i] {
      ++ready;
      while (ready < kLaunches) std::this_thread::yield();
      auto claim = host::detail::claim_instance(path_, {"app", std::to_string(i)}, "/", std::chrono::seconds(5));
      roles[i] = claim.role;
      // Only the winner serves; every other thread returns at once with its role recorded.
      if (claim.role != Role::Instance) return;
      answer_launches(claim.socket.fd, kLaunches - 1);
      std::lock_guard lock(mu);
      // Every thread that won is collected under the mutex, so each one's socket and lock are
      // closed below even if the count check fails.
      instances.push_back(claim);
    });
  }
  for (auto& t : launches) t.join();
  EXPECT_EQ(std::count(roles.begin(), roles.end(), Role::Instance), 1);
  EXPECT_EQ(std::count(roles.begin(), roles.end(), Role::Forwarded), kLaunches - 1);
  for (auto& c : instances) {
    host::detail::remove_own_socket(path_, c.socket);
    ::close(c.socket.fd);
    ::close(c.lock_fd);
  }
  // remove_own_socket must have removed the file the winner bound.
  EXPECT_FALSE(fs::exists(path_));
}

// The lock decides the role, not the socket. With the lock free, a missing or stale socket is
// replaced and the launch becomes the Instance. With the lock held, the launch becomes Ordinary
// within the 300 ms limit and must leave the existing socket file in place, which the inode check
// confirms.
TEST_F(SingleInstance, WhoBecomesTheInstance) {
  struct Case {
    const char* name;
    bool lock_held;        // a live instance holds the lock
    bool socket_listens;   // something listens on the socket (and never answers)
    bool stale_socket;     // a socket file nobody listens on
    Role expected;
    bool socket_kept;      // the socket file found there is still the same one
  };
  const Case cases[] = {
      {"nothing there", false, false, false, Role::Instance, false},
      {"stale socket is replaced", false, false, true, Role::Instance, false},
      {"live but slow instance keeps its socket", true, true, false, Role::Ordinary, true},
      {"instance that never listens", true, false, true, Role::Ordinary, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with no file at the path.
    fs::remove(path_);
    int held = -1;
    if (c.lock_held) {
      auto lock = host::detail::take_instance_lock(path_);
      ASSERT_TRUE(lock && *lock >= 0);
      held = *lock;
    }
    int listening = -1;
    if (c.socket_listens || c.stale_socket) {
      auto s = host::detail::listen_for_instances(path_);
      ASSERT_TRUE(s) << s.error();
      listening = s->fd;
      // Closing the listener right after binding leaves a socket file that nobody listens on.
      if (c.stale_socket) ::close(std::exchange(listening, -1));
    }
    // Comparing inodes tells a replaced socket file apart from the original one.
    const ino_t before = inode_of(path_);
    auto claim = host::detail::claim_instance(path_, {"app"}, "/", std::chrono::milliseconds(300));
    EXPECT_EQ(claim.role, c.expected) << claim.note;
    if (c.socket_kept) {
      EXPECT_EQ(inode_of(path_), before);
    }
    // A new instance must accept connections, and remove_own_socket must delete its file.
    if (claim.role == Role::Instance) {
      EXPECT_TRUE(accepts_connections(path_));
      host::detail::remove_own_socket(path_, claim.socket);
      EXPECT_FALSE(fs::exists(path_));
      ::close(claim.socket.fd);
      ::close(claim.lock_fd);
    }
    if (listening >= 0) ::close(listening);
    if (held >= 0) ::close(held);
  }
}

// remove_own_socket deletes the file only when it is the one this instance bound. Here another
// listener has taken over the path, so its socket must stay.
TEST_F(SingleInstance, EndingInstanceLeavesAnotherSocketAlone) {
  auto claim = host::detail::claim_instance(path_, {"app"}, "/");
  ASSERT_EQ(claim.role, Role::Instance) << claim.note;
  // The file at the path is no longer the one this instance bound.
  fs::remove(path_);
  auto other = host::detail::listen_for_instances(path_);
  ASSERT_TRUE(other);
  host::detail::remove_own_socket(path_, claim.socket);
  EXPECT_TRUE(fs::is_socket(path_));
  ::close(other->fd);
  ::close(claim.socket.fd);
  ::close(claim.lock_fd);
}

// The instance socket served by the real server on a context of its own.
class InstanceServerTest : public SingleInstance {
 protected:
  using Socket = host::detail::InstanceServer::Socket;

  // Binds the socket, hands the descriptor to an asio acceptor and runs the server on its own
  // thread. Each parsed launch's arguments are appended to launches_ under mu_.
  void start(host::detail::ServeLimits limits) {
    auto fd = host::detail::listen_for_instances(path_);
    ASSERT_TRUE(fd) << fd.error();
    Socket::acceptor acceptor(ioc_, Socket(), fd->fd);
    server_ = host::detail::InstanceServer::start(std::move(acceptor), [this](host::detail::Forwarded f) {
      std::lock_guard lock(mu_);
      launches_.push_back(std::move(f.args));
    }, limits);
    thread_ = std::thread([this] { ioc_.run(); });
  }
  // Steps in order: stop the server, drop the work guard so that run() can return, stop the
  // context, join the thread, then remove the folder.
  void TearDown() override {
    if (server_) server_->stop();
    work_.reset();
    ioc_.stop();
    if (thread_.joinable()) thread_.join();
    SingleInstance::TearDown();
  }
  std::vector<std::vector<std::string>> launches() {
    std::lock_guard lock(mu_);
    return launches_;
  }
  // A connected peer that has sent nothing yet.
  int connect_peer() {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(fd);
    return fd;
  }
  void connect(int fd) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }
  // What the server answers before it closes the connection ("" when it closes
  // without an answer); "(still open)" when nothing happens for `patience`.
  static std::string answer(int fd, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    std::string got;
    char buf[64];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      // The timeout restarts for every read, so patience bounds the gap between pieces of the
      // answer, not the whole answer.
      if (::poll(&p, 1, int(patience.count())) != 1) return "(still open)";
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return got;
      got.append(buf, size_t(n));
    }
  }
  template <class F>
  static bool eventually(F done) {
    // Checks done every 10 ms for up to 500 rounds, about 5 s in all, then returns its final
    // value.
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  }

  boost::asio::io_context ioc_;
  // Keeps ioc_.run() from returning while no work is queued, until TearDown resets it.
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_{ioc_.get_executor()};
  std::shared_ptr<host::detail::InstanceServer> server_;
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::vector<std::string>> launches_;
};

// Each peer has a 300 ms deadline. A silent peer, or one whose line never ends, is dropped when
// its time runs out; a malformed line, or one over the size limit, is dropped at once. After every
// case, a normal launch must still get through.
TEST_F(InstanceServerTest, EachPeerGetsItsDeadlineAndTheNextLaunchIsServed) {
  start({.peer_deadline = std::chrono::milliseconds(300), .max_peers = 4});
  const std::string good = R"({"args":["app","--korvo-view=x"],"cwd":"/"})" "\n";
  struct Case {
    const char* name;
    std::string sent;  // then the peer waits, its end still open
    const char* answer;
  };
  const Case cases[] = {
      {"well-formed line", good, "ok\n"},
      {"silent peer is dropped at its deadline", "", ""},
      {"line never ended is dropped at its deadline", R"({"args":["app"],"cwd":"/"})", ""},
      {"malformed line is dropped at once", "{\"args\":\n", ""},
      {"line over the message limit is dropped", std::string(2 << 20, 'x'), ""},
  };
  std::size_t expected_launches = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = connect_peer();
    // The send runs on its own thread because a 2 MiB write can block once the socket buffer is
    // full; the shutdown below releases it if the server has stopped reading.
    std::thread writer([&] {
      if (!c.sent.empty()) ::send(fd, c.sent.data(), c.sent.size(), MSG_NOSIGNAL);
    });
    EXPECT_EQ(answer(fd), c.answer);
    ::shutdown(fd, SHUT_RDWR);
    writer.join();
    ::close(fd);
    // Only the well-formed case adds a launch of its own; the forward that follows adds one more
    // in every case.
    expected_launches += std::string_view(c.answer) == "ok\n";
    // The instance still takes the next launch.
    EXPECT_EQ(host::detail::forward_to_running(path_, {"app", c.name}, "/"), host::detail::ForwardResult::Forwarded);
    ++expected_launches;
    ASSERT_TRUE(eventually([&] { return launches().size() == expected_launches; }));
    EXPECT_EQ(launches().back(), (std::vector<std::string>{"app", c.name}));
  }
}

// With max_peers at 3 and eight silent peers connected, exactly three are being served and the
// other five wait without being dropped. When one of the three finishes, exactly one waiting peer
// takes its place.
TEST_F(InstanceServerTest, PeersServedAtOnceAreCapped) {
  start({.peer_deadline = std::chrono::seconds(30), .max_peers = 3});
  std::vector<int> peers;
  for (int i = 0; i < 8; ++i) peers.push_back(connect_peer());
  ASSERT_TRUE(eventually([&] { return server_->serving() == 3; }));
  // The pause gives the server time to go past the cap if it were going to.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server_->serving(), 3u);
  // One of the first three finishes: exactly one waiting peer takes its turn.
  const std::string line = R"({"args":["app","first"],"cwd":"/"})" "\n";
  ::send(peers[0], line.data(), line.size(), MSG_NOSIGNAL);
  EXPECT_EQ(answer(peers[0]), "ok\n");
  ASSERT_TRUE(eventually([&] { return launches().size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server_->serving(), 3u);
  // The peers still waiting were not dropped, and each is served in its turn.
  for (std::size_t i = 1; i < peers.size(); ++i) {
    const std::string next = R"({"args":["app",")" + std::to_string(i) + R"("],"cwd":"/"})" "\n";
    ::send(peers[i], next.data(), next.size(), MSG_NOSIGNAL);
  }
  for (std::size_t i = 1; i < peers.size(); ++i) EXPECT_EQ(answer(peers[i]), "ok\n") << i;
  for (int fd : peers) ::close(fd);
  EXPECT_TRUE(eventually([&] { return launches().size() == peers.size(); }));
}

// Lowers the descriptor limit so that accept fails for lack of descriptors. The server must retry
// with a backoff between 50 and 200 ms instead of spinning, and must serve the waiting launch once
// descriptors are free again.
TEST_F(InstanceServerTest, AcceptErrorsBackOff) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks open descriptors (a pipe to probe memory), so with none
  // left they report faults that are not there; the plain build runs this test.
  GTEST_SKIP() << "needs a process whose runtime opens no descriptors of its own";
#endif
  start({.peer_deadline = std::chrono::seconds(2), .max_peers = 4, .first_backoff = std::chrono::milliseconds(50),
         .max_backoff = std::chrono::milliseconds(200)});
  // A launch waits in the backlog while the instance has no descriptor left. It connects
  // only once none is left, or the instance might take it first.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(peer, 0);
  rlimit low = saved;
  // The new limit is the number of descriptors open now plus 16; the dup loop below then uses up
  // that room.
  low.rlim_cur = std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()) + 16;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> filler;
  // Keeps duplicating until dup fails, so accept has no descriptor left to use.
  for (int fd; (fd = ::dup(peer)) >= 0;) filler.push_back(fd);
  connect(peer);
  const std::string line = R"({"args":["app","late"],"cwd":"/"})" "\n";
  ::send(peer, line.data(), line.size(), MSG_NOSIGNAL);
  ASSERT_TRUE(eventually([&] { return server_->accept_errors() > 0; }));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // The count is read before any descriptor is freed, so it covers only failed attempts.
  const std::size_t errors = server_->accept_errors();
  for (int fd : filler) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  // Retried a few times a second, not in a busy loop; then the launch gets through.
  EXPECT_LE(errors, 25u);
  EXPECT_EQ(answer(peer), "ok\n");
  ::close(peer);
  EXPECT_TRUE(eventually([&] { return launches().size() == 1; }));
}

// parse_forwarded needs an object with an args array of strings and a cwd string. Empty input, a
// missing field, a wrong type, and an args array nested 100000 levels deep are all refused.
TEST(SingleInstanceMessage, MalformedLinesAreRejected) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  for (std::string bad : {std::string(""), std::string("{"), std::string("[]"), std::string(R"({"args":"x","cwd":"/"})"),
                          std::string(R"({"args":[1],"cwd":"/"})"), std::string(R"({"args":[]})"),
                          std::string(R"({"cwd":"/"})"), R"({"args":[)" + deep + R"(],"cwd":"/"})"})
    EXPECT_FALSE(host::detail::parse_forwarded(bad)) << bad.substr(0, 40);
}

}  // namespace
