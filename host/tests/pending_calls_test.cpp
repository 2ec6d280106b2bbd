// A window's calls that are still pending when it goes, or shows another page, end
// then: their answers, queued for the UI thread already or coming later from a
// worker, hand nothing to any page. No window is needed: each call's hand-over to
// the page is a stand-in that counts what it is handed.
#include <gtest/gtest.h>

#include <thread>

#include "core.h"

namespace {

using host::detail::Reply;

void run_queued_ui_work() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

TEST(PendingCalls, EndWithTheirPageAndLaterAnswersHandNothing) {
  auto core = std::make_shared<host::detail::AppCore>(host::Context{}, std::vector<std::string>{});
  host::detail::WindowRef window;
  auto call = [&](std::vector<std::string>& handed) {
    auto reply = std::make_shared<Reply>();
    reply->core = core;
    reply->send = [&handed](std::string json) { handed.push_back(std::move(json)); };
    host::detail::track_call(window, reply);
    return core->make_invocation("wait", nlohmann::json::object(), std::nullopt, "holder", reply);
  };
  // Answered from a worker before the page ends: handed to it as usual.
  // Answered from a worker just before: its answer is still queued for the UI thread.
  // Waiting: its answer comes from a worker once the page has ended.
  std::vector<std::string> delivered, queued, waiting;
  auto on_worker = [](host::Invocation& inv) { std::thread([&inv] { inv.resolve("late"); }).join(); };
  auto first = call(delivered);
  auto second = call(queued);
  auto third = call(waiting);
  on_worker(first);
  run_queued_ui_work();
  on_worker(second);

  host::detail::end_pending_calls(window);  // what the window's going, or a new page, does
  on_worker(third);
  run_queued_ui_work();

  EXPECT_EQ(delivered, std::vector<std::string>{R"({"ok":true,"v":"late"})"});
  EXPECT_EQ(queued, std::vector<std::string>{});
  EXPECT_EQ(waiting, std::vector<std::string>{});
  EXPECT_TRUE(third.answered());
  EXPECT_TRUE(window.pending_calls.empty());
}

TEST(PendingCalls, AWindowTracksOnlyTheCallsStillPending) {
  auto core = std::make_shared<host::detail::AppCore>(host::Context{}, std::vector<std::string>{});
  host::detail::WindowRef window;
  std::vector<host::Invocation> open;
  for (int i = 0; i < 100; ++i) {
    auto reply = std::make_shared<Reply>();
    reply->core = core;
    reply->send = [](std::string) {};
    host::detail::track_call(window, reply);
    auto inv = core->make_invocation("quick", nlohmann::json::object(), std::nullopt, "main", reply);
    if (i % 10 == 0)
      open.push_back(std::move(inv));
    else
      inv.resolve(i);
    run_queued_ui_work();
  }
  EXPECT_LE(window.pending_calls.size(), open.size() + 1);
  open.clear();
  run_queued_ui_work();
}

}  // namespace
