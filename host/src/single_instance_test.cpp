/*
 * Tests the single-instance pieces against real Unix sockets, each test in its own temporary
 * directory. They cover where the socket path comes from, a launch forwarded to a listener and the
 * line it sends, and a socket file whose listener is gone. They also cover a missing socket, a
 * listener that never answers, a path that holds an ordinary file, and launch lines that must be
 * rejected. Where a running instance is needed, a thread or a bare listening descriptor plays its
 * part.
 */
#include "single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

class SingleInstance : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together make the directory unique, so tests and parallel
    // test processes never share a socket path.
    dir_ = fs::temp_directory_path() / ("host-si-" + std::to_string(getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = (dir_ / "app.instance").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string path_;
};

TEST_F(SingleInstance, SocketPathFollowsRuntimeDir) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  EXPECT_EQ(host::detail::instance_socket_path("com.brevane.korvo.stowline"),
            (dir_ / "com.brevane.korvo.stowline.instance").string());
  // Slashes in the identifier become underscores, so "a/../b" stays one file name inside the
  // runtime directory.
  EXPECT_EQ(host::detail::instance_socket_path("a/../b"), (dir_ / "a_.._b.instance").string());
  unsetenv("XDG_RUNTIME_DIR");
  // Without XDG_RUNTIME_DIR the path falls back to /tmp with the uid appended; for uid 1000 this
  // gives "/tmp/x-1000.instance".
  EXPECT_EQ(host::detail::instance_socket_path("x"), "/tmp/x-" + std::to_string(getuid()) + ".instance");
  // The variable is restored only if it was set before; otherwise it stays unset from the unsetenv
  // above.
  if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST_F(SingleInstance, ForwardsArgumentsAndDirectoryToTheListener) {
  auto fd = host::detail::listen_for_instances(path_);
  ASSERT_TRUE(fd) << fd.error();
  // No group permission bits may be set, as the socket is meant to be reachable only by its owner.
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::group_all, fs::perms::none);
  std::string received;
  std::thread server([&] {
    int c = ::accept(*fd, nullptr, nullptr);
    char buf[4096];
    ssize_t n;
    // The forwarded launch is a single line, so reading stops at the first chunk that ends with a
    // newline.
    while ((n = ::recv(c, buf, sizeof buf, 0)) > 0) {
      received.append(buf, size_t(n));
      if (received.back() == '\n') break;
    }
    ::send(c, "ok\n", 3, MSG_NOSIGNAL);
    ::close(c);
  });
  // A non-ASCII character, a space and quotes check that the arguments survive encoding and
  // parsing unchanged.
  std::vector<std::string> args = {"/usr/bin/app", "--korvo-view=create-certificate", "ü \"q\""};
  EXPECT_EQ(host::detail::forward_to_running(path_, args, "/home/u/work"), host::detail::ForwardResult::Forwarded);
  server.join();
  ::close(*fd);
  auto f = host::detail::parse_forwarded(received);
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->args, args);
  EXPECT_EQ(f->cwd, "/home/u/work");
}

TEST_F(SingleInstance, StaleSocketDoesNotBlock) {
  // A socket file whose listener is gone.
  auto fd = host::detail::listen_for_instances(path_);
  ASSERT_TRUE(fd);
  ::close(*fd);
  ASSERT_TRUE(fs::is_socket(path_));
  // The closed listener leaves its file behind and connecting is refused, so this counts as no
  // instance, and listening again must replace the stale file.
  EXPECT_EQ(host::detail::forward_to_running(path_, {"app"}, "/"), host::detail::ForwardResult::NoInstance);
  auto again = host::detail::listen_for_instances(path_);
  ASSERT_TRUE(again) << again.error();
  ::close(*again);
}

TEST_F(SingleInstance, NoInstanceWithoutSocket) {
  EXPECT_EQ(host::detail::forward_to_running(path_, {"app"}, "/"), host::detail::ForwardResult::NoInstance);
}

// The kernel's backlog completes the connection, but nobody reads or answers, so forwarding waits
// out its time limit.
TEST_F(SingleInstance, ListenerThatNeverAnswersIsNotAnInstance) {
  auto fd = host::detail::listen_for_instances(path_);
  ASSERT_TRUE(fd);
  // Accepted by the kernel's backlog, never answered: gives up after its time limit.
  EXPECT_EQ(host::detail::forward_to_running(path_, {"app"}, "/"), host::detail::ForwardResult::Unanswered);
  ::close(*fd);
}

TEST_F(SingleInstance, RefusesToReplaceAnythingButASocket) {
  // An ordinary file sits where the socket would go; listening must fail and leave the file as it
  // was.
  std::ofstream(path_) << "not a socket";
  auto fd = host::detail::listen_for_instances(path_);
  ASSERT_FALSE(fd);
  EXPECT_TRUE(fs::is_regular_file(path_));
}

TEST(SingleInstanceMessage, MalformedLinesAreRejected) {
  // The cases are: empty, unbalanced, not an object, args not an array, a non-string argument, no
  // cwd, and no args.
  for (const char* bad : {"", "{", "[]", R"({"args":"x","cwd":"/"})", R"({"args":[1],"cwd":"/"})",
                          R"({"args":[]})", R"({"cwd":"/"})"})
    EXPECT_FALSE(host::detail::parse_forwarded(bad)) << bad;
}

}  // namespace
