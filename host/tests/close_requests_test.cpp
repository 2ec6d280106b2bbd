// A window is asked to close by the host and by its own page, and the two can meet:
// one request at a time goes to the window, and the calls its page left pending end
// when it goes: their answers, which come later, hand nothing to the page. No window is needed: what is checked is what the
// requests, and their arrival from the main loop, do to the window's record.
#include <gtest/gtest.h>

#include <thread>

#include "core.h"

namespace {

using host::detail::close_request_arrived;
using host::detail::close_request_goes;
using host::detail::Reply;

void run_queued_ui_work() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

struct Asker {
  const char* name;
  int asked = 0;
};

TEST(CloseRequests, TheHostsAndThePagesMeetInEitherOrderAndOneGoesAtATime) {
  for (bool host_first : {true, false}) {
    SCOPED_TRACE(host_first ? "the host's close first" : "the page's close first");
    auto core = std::make_shared<host::detail::AppCore>(host::Context{}, std::vector<std::string>{});
    host::detail::WindowRef window;
    Asker host{"host"}, page{"page"};
    auto ask = [&](Asker& who) {
      if (close_request_goes(window)) ++who.asked;
    };
    Asker& first = host_first ? host : page;
    Asker& second = host_first ? page : host;

    // Calls of the page still under way, each answered later from a worker.
    int handed = 0;
    std::vector<host::Invocation> under_way;
    for (int i = 0; i < 3; ++i) {
      auto reply = std::make_shared<Reply>();
      reply->core = core;
      reply->send = [&](std::string) { ++handed; };
      host::detail::track_call(window, reply);
      under_way.push_back(core->make_invocation("wait", nlohmann::json::object(), std::nullopt, "repository", reply));
    }

    // Both before the first has arrived: one request.
    ask(first);
    ask(second);
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(second.asked, 0);
    // It arrives, and a hook keeps the window open: a close can be asked again, once.
    close_request_arrived(window);
    ask(second);
    ask(first);
    EXPECT_EQ(second.asked, 1);
    EXPECT_EQ(first.asked, 1);
    // It arrives; this time the window goes, ending its calls.
    close_request_arrived(window);
    window.alive = false;
    host::detail::end_pending_calls(window);
    // Late: a close from either side, and the calls' answers from a worker.
    ask(first);
    ask(second);
    std::thread([&] {
      for (auto& inv : under_way) inv.resolve("late");
    }).join();
    run_queued_ui_work();

    EXPECT_EQ(host.asked + page.asked, 2);
    EXPECT_EQ(handed, 0);
    for (const auto& inv : under_way) EXPECT_TRUE(inv.answered());
  }
}

}  // namespace
