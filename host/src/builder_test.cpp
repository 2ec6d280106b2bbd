#include <gtest/gtest.h>

#include "host/app.h"

namespace {

TEST(Builder, FailingContextEndsWithTheFatalCode) {
  testing::internal::CaptureStderr();
  int code = host::Builder().run(std::function<host::Context()>([]() -> host::Context {
    throw std::runtime_error("window icon data is truncated");
  }));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_EQ(err,
            "window icon data is truncated\nthe generated application context failed during its creation\n");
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

}  // namespace
