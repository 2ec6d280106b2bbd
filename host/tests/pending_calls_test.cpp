// A window's calls that are still pending when it goes end then, while its view
// is there; their answers, which come later from a worker thread, touch nothing.
// No window is needed: each call's hand-over to the page is a stand-in that
// notes when it is used.
#include <gtest/gtest.h>

#include <thread>

#include "core.h"

namespace {

using host::detail::Reply;

void run_queued_ui_work() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

struct EngineReply {
  int uses = 0;
  bool answered = false;         // with a value, not merely released
  bool after_view_gone = false;  // the fault: the view was destroyed first
};

TEST(PendingCalls, EndWithTheirWindowAndLaterAnswersTouchNothing) {
  auto core = std::make_shared<host::detail::AppCore>(host::Context{}, std::vector<std::string>{});
  host::detail::WindowRef window;
  bool view_alive = true;
  auto call = [&](EngineReply& engine) {
    auto reply = std::make_shared<Reply>();
    reply->core = core;
    reply->send = [&engine, &view_alive](bool ok, std::string) {
      ++engine.uses;
      engine.answered = ok;
      engine.after_view_gone |= !view_alive;
    };
    host::detail::track_call(window, reply);
    return core->make_invocation("wait", nlohmann::json::object(), std::nullopt, "holder", reply);
  };
  // Answered from a worker before the window goes: passes to the engine as usual.
  // Answered from a worker just before: its answer is still queued for the UI thread.
  // Waiting: its answer comes from a worker once the window has gone.
  EngineReply delivered, queued, waiting;
  auto on_worker = [](host::Invocation& inv) { std::thread([&inv] { inv.resolve("late"); }).join(); };
  auto first = call(delivered);
  auto second = call(queued);
  auto third = call(waiting);
  on_worker(first);
  run_queued_ui_work();
  on_worker(second);

  host::detail::end_pending_calls(window);  // what the window's destruction does
  view_alive = false;
  on_worker(third);
  run_queued_ui_work();

  EXPECT_EQ(delivered.uses, 1);
  EXPECT_TRUE(delivered.answered);
  for (const auto* ended : {&queued, &waiting}) {
    EXPECT_EQ(ended->uses, 1);  // released once, when the window went
    EXPECT_FALSE(ended->answered);
  }
  for (const auto* e : {&delivered, &queued, &waiting}) EXPECT_FALSE(e->after_view_gone);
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
    reply->send = [](bool, std::string) {};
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
