// Work handed to the UI thread that throws: a posted task is reported and the
// loop goes on; a task another thread waits for hands its exception back to
// that thread.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "core.h"
#include "host/callback_guard.h"

namespace {

// Iterates the default GLib main context without blocking until nothing is pending, so work posted
// to the UI thread runs here on the test's thread.
void run_pending_ui_work() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

TEST(UiThreadWork, ExceptionsNeverReachTheMainLoop) {
  auto core = std::make_shared<host::detail::AppCore>(host::Context{}, std::vector<std::string>{});
  bool after = false;
  testing::internal::CaptureStderr();
  // The throwing task is queued ahead of the second, so after being set shows the loop went on
  // past the exception, which was only written to standard error.
  core->post_to_main([] { throw std::runtime_error("posted and thrown"); });
  core->post_to_main([&] { after = true; });
  run_pending_ui_work();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "uncaught exception in a task on the main thread: posted and thrown\n");
  EXPECT_TRUE(after);

  std::atomic<bool> done{false};
  std::string caught;
  std::thread waiter([&] {
    try {
      // This thread waits in call_on_main while the test's own thread, in the loop below, iterates
      // the main context; the task's exception is then rethrown here.
      core->call_on_main([] { throw std::runtime_error("thrown for the caller"); });
    } catch (const std::exception& e) {
      caught = e.what();
    }
    done = true;
  });
  while (!done) {
    run_pending_ui_work();
    std::this_thread::yield();
  }
  waiter.join();
  EXPECT_EQ(caught, "thrown for the caller");
}

TEST(CaughtFailures, AreReportedAsFailuresOnOneLine) {
  struct Case {
    std::function<void()> step;
    bool ok;
    std::string line;
  };
  // catch_failure returns whether the step finished without throwing; on failure it writes one
  // line of the given context and the message, with newlines turned to spaces and a non-standard
  // exception reported as "unknown exception".
  const std::vector<Case> cases = {
      {[] {}, true, ""},
      {[] { throw std::runtime_error("no such entry"); }, false, "the asset request for /x.js failed: no such entry\n"},
      {[] { throw std::runtime_error("two\nlines"); }, false, "the asset request for /x.js failed: two lines\n"},
      {[] { throw 7; }, false, "the asset request for /x.js failed: unknown exception\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::catch_failure("the asset request for /x.js", c.step), c.ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
}

}  // namespace
