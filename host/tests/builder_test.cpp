#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "host/app.h"

namespace {

TEST(Builder, FailingContextEndsWithTheFatalCode) {
  testing::internal::CaptureStderr();
  int code = host::Builder().run(std::function<host::Context()>([]() -> host::Context {
    throw std::runtime_error("window icon data\nis truncated");
  }));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_EQ(err,
            "the generated application context failed during its creation: window icon data is truncated\n");
}

TEST(Builder, ContextIsBuiltWithAnEightMebibyteStack) {
  // A frame this large overflows a default 8 MiB main stack only with little
  // room to spare; on the context thread it must fit comfortably.
  std::size_t used = 0;
  testing::internal::CaptureStderr();
  host::Builder().run(std::function<host::Context()>([&]() -> host::Context {
    volatile char big[6 * 1024 * 1024];
    big[0] = 1;
    big[sizeof big - 1] = 1;
    used = sizeof big;
    throw std::runtime_error("stop here");
  }));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(used, 6u * 1024 * 1024);
}

TEST(Builder, OutputToAClosedPipeDoesNotEndTheProgram) {
  // The program's standard error is a pipe whose reader has gone: the start-up
  // failure line cannot be written, and the program still ends with its own code.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(fds[1], STDERR_FILENO);
    int code = host::Builder().run(std::function<host::Context()>([]() -> host::Context {
      throw std::runtime_error("a line nobody reads");
    }));
    ::_exit(code);
  }
  ::close(fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 101);
}

}  // namespace
