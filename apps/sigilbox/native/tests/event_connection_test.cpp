// The event socket manager against the simulated service's "/events".

#include "event_connection.h"

#include <atomic>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "model/conn_settings.h"
#include "testing/sigilbox_test.h"

namespace sigilbox {
namespace {

using namespace std::chrono_literals;
using Clock = WebSocketManager::Clock;

// Runs a WebSocketManager on a two-thread pool of its own, over CommandTest's simulated service
// and home folder.
class WebSocketManagerTest : public testing::CommandTest {
 protected:
  // The pool is stopped and joined before the base TearDown, so no manager task is still running
  // when the service stops and the folder lookup is reset.
  void TearDown() override {
    pool_.stop();
    pool_.join();
    testing::CommandTest::TearDown();
  }

  // Runs `task` on the pool the manager lives on and waits for it.
  template <class T>
  T wait(host::Task<T> task) {
    // use_future gives a std::future; get() blocks the test thread until the task ends and
    // rethrows any exception it threw.
    return boost::asio::co_spawn(pool_, std::move(task), boost::asio::use_future).get();
  }
  void wait(host::Task<void> task) { boost::asio::co_spawn(pool_, std::move(task), boost::asio::use_future).get(); }

  // Each frame of the given kind adds 1, since the bool comparison converts to 0 or 1.
  std::size_t frames(sim::ReceivedFrame::Kind kind, const sim::Server& server) const {
    std::size_t n = 0;
    for (const auto& f : server.received_frames()) n += f.kind == kind;
    return n;
  }

  // Starts the service afresh under the same home folder, on a new port.
  void restart_service() {
    // The old port is kept so the test can check that the new service took another port, which
    // makes a later working connection proof that it followed the move.
    const auto old_port = sim().port();
    server_->stop();
    sim::Options options;
    options.home = home_.path();
    auto started = sim::Server::start(std::move(options));
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(started).value();
    ASSERT_NE(sim().port(), old_port);
  }

  boost::asio::thread_pool pool_{2};
  WebSocketManager manager_;
};

TEST_F(WebSocketManagerTest, EachPingGetsOnePong) {
  ASSERT_TRUE(wait(manager_.ws_connect(websocket_url().value(), Clock::now() + 5s)));
  // A successful ws_connect does not mean the service has registered the client yet, so its client
  // count is polled.
  ASSERT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
  sim().push_ping("abc");
  sim().push_text("{\"ignored\":true}");
  sim().push_ping("");
  ASSERT_TRUE(sim().wait_until([&] { return frames(sim::ReceivedFrame::Kind::pong, sim()) == 2; }));
  // Once both pongs have arrived, the pause leaves time for a third pong or a reply to the text
  // frame to show up before every frame is checked.
  std::this_thread::sleep_for(200ms);
  std::vector<std::string> pongs;
  for (const auto& f : sim().received_frames()) {
    EXPECT_EQ(f.kind, sim::ReceivedFrame::Kind::pong);
    pongs.push_back(f.payload);
  }
  // The text frame gets no reply, and pongs come back in ping order carrying each payload, the
  // empty one included.
  EXPECT_EQ(pongs, (std::vector<std::string>{"abc", ""}));
  EXPECT_TRUE(wait(manager_.connected()));
}

TEST_F(WebSocketManagerTest, CloseSendsOneCloseFrameWithoutCode) {
  ASSERT_TRUE(wait(manager_.ws_connect(websocket_url().value(), Clock::now() + 5s)));
  ASSERT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
  wait(manager_.ws_close_with_timeout(Clock::now() + 3s));
  ASSERT_TRUE(sim().wait_until([&] { return frames(sim::ReceivedFrame::Kind::close, sim()) == 1; }));
  // A code of 0 in the record means the Close frame carried no status code.
  EXPECT_EQ(sim().received_frames().back().code, 0);
  EXPECT_FALSE(wait(manager_.connected()));
  wait(manager_.ws_close_with_timeout(Clock::now() + 3s));  // nothing left to close
  // The pause gives a second Close frame time to arrive before the count is checked again.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(frames(sim::ReceivedFrame::Kind::close, sim()), 1u);
}

TEST_F(WebSocketManagerTest, ServerCloseEndsTheConnectionAndRetryReconnects) {
  ASSERT_TRUE(wait(manager_.ws_connect(websocket_url().value(), Clock::now() + 5s)));
  ASSERT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
  sim().push_close(1000, "bye");
  ASSERT_TRUE(sim().wait_until([&] { return sim().events_clients() == 0; }));
  // Polls up to 50 times, 20 ms apart (about a second), for the manager to notice the service's
  // close.
  for (int i = 0; i < 50 && wait(manager_.connected()); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(wait(manager_.connected()));
  EXPECT_TRUE(wait(retry_connection(manager_)));
  EXPECT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
}

TEST_F(WebSocketManagerTest, RetryFollowsTheServiceToItsNewPort) {
  wait(ws_startup_task(manager_));
  ASSERT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
  restart_service();
  // Commands keep the old port until the retry.
  EXPECT_TRUE(testing::call("get_profiles").starts_with("error: Failed to fetch profiles: "));
  EXPECT_TRUE(wait(retry_connection(manager_)));
  EXPECT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
  // The retry read conn.json again, so the settings store now holds the new port as well.
  EXPECT_EQ(conn_config().port, sim().port());
  EXPECT_EQ(testing::call("get_profiles").substr(0, 1), "{");
}

TEST_F(WebSocketManagerTest, OverlappingRetriesLeaveOneLiveConnection) {
  wait(ws_startup_task(manager_));
  // Four retries at once on two threads, on top of the start-up connection.
  std::vector<std::future<korvo::Result<void>>> retries;
  for (int i = 0; i < 4; ++i)
    retries.push_back(boost::asio::co_spawn(pool_, retry_connection(manager_), boost::asio::use_future));
  for (auto& r : retries) EXPECT_TRUE(r.get());
  // The pause lets any late connection reach the service before the clients are counted.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(sim().events_clients(), 1u);
  EXPECT_TRUE(wait(manager_.connected()));
  // Every replaced connection was closed with a Close frame.
  EXPECT_TRUE(sim().wait_until([&] { return frames(sim::ReceivedFrame::Kind::close, sim()) == 4; }));
}

TEST_F(WebSocketManagerTest, RetryWithoutTokenKeepsTheOpenConnection) {
  ASSERT_TRUE(wait(manager_.ws_connect(websocket_url().value(), Clock::now() + 5s)));
  ASSERT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
  // Rewrites conn.json with the port only, so the retry finds no token.
  std::ofstream(sim().conn_json_path()) << "{\"port\": " << sim().port() << "}";
  auto r = wait(retry_connection(manager_));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Token not found in conn.json");
  EXPECT_TRUE(wait(manager_.connected()));
  // The failed read leaves the open connection in place.
  EXPECT_EQ(sim().events_clients(), 1u);
}

TEST_F(WebSocketManagerTest, RetryFailures) {
  sim().set_events_behaviour({.refuse_upgrade = true});
  auto refused = wait(retry_connection(manager_));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("WebSocket connection failed: ")) << refused.error();

  sim().set_events_behaviour({.stall_handshake = true});
  auto started = Clock::now();
  auto stalled = wait(retry_connection(manager_));
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error(), "WebSocket reconnect timed out");
  // The bound checks that the retry gives up by itself on a stalled handshake.
  EXPECT_LT(Clock::now() - started, 7s);

  // The service is gone but conn.json still names it, so the retry gets as far as connecting and
  // fails there.
  stop_service_keep_conn_json();
  auto down = wait(retry_connection(manager_));
  ASSERT_FALSE(down);
  EXPECT_TRUE(down.error().starts_with("WebSocket connection failed: ")) << down.error();
}

TEST_F(WebSocketManagerTest, OfTwoRetriesAtOnceTheSettingsReadLastWin) {
  // The service moved: the older settings name this one, the newer ones another
  // service under a home folder of its own.
  const auto newer_home = home_.path() / "newer";
  // A second service under a subfolder of the home folder stands for the newer settings.
  sim::Options options;
  options.home = newer_home;
  auto started = sim::Server::start(std::move(options));
  ASSERT_TRUE(started) << started.error();
  std::unique_ptr<sim::Server> newer = std::move(started).value();

  struct Case {
    const char* name;
    int held;  // which retry's read waits until the other retry has finished: 1 or 2
  };
  for (const Case c : {Case{"the older read is stored last", 1}, Case{"the newer read is stored last", 2}}) {
    SCOPED_TRACE(c.name);
    // Each retry reads the files as they were when it started: the first the older
    // settings, the second the newer ones.
    std::atomic<int> reads{0};
    std::promise<void> held_started, release;
    std::shared_future<void> released = release.get_future().share();
    // Counts every folder lookup; the held read blocks until `release` is set, so the two retries'
    // reads finish in the order this case wants.
    set_profile_folder_lookup([&]() -> std::optional<std::string> {
      const int n = reads++;  // 0 is the store's first fill
      if (n == 0) return home_.path().string();
      if (n == c.held) {
        held_started.set_value();
        released.wait();
      }
      return (n == 1 ? home_.path() : newer_home).string();
    });
    // Before either retry, the settings still name the older service.
    ASSERT_EQ(conn_config().port, sim().port());

    auto first = boost::asio::co_spawn(pool_, retry_connection(manager_), boost::asio::use_future);
    // With the first retry held, start the second at once; otherwise wait until the first retry's
    // read has returned (reads reached 2) so that it gets the older settings.
    if (c.held == 1) held_started.get_future().wait();
    else while (reads < 2) std::this_thread::sleep_for(1ms);
    auto second = boost::asio::co_spawn(pool_, retry_connection(manager_), boost::asio::use_future);
    if (c.held == 2) held_started.get_future().wait();
    auto& free_retry = c.held == 1 ? second : first;
    // The retry that is not held finishes first, then the held one is released and finishes.
    EXPECT_TRUE(free_retry.get());
    release.set_value();
    EXPECT_TRUE((c.held == 1 ? first : second).get());

    // In both orders the newer settings are the ones kept, and only the newer service keeps a
    // connection.
    EXPECT_EQ(conn_config().port, newer->port());
    EXPECT_TRUE(newer->wait_until([&] { return newer->events_clients() == 1; }));
    EXPECT_TRUE(sim().wait_until([&] { return sim().events_clients() == 0; }));
    // And the commands go to the newer service.
    newer->clear_requests();
    EXPECT_EQ(testing::call("get_profiles").substr(0, 1), "{");
    EXPECT_EQ(newer->requests().size(), 1u);

    // Closing here lets the next case start with no connection open.
    wait(manager_.ws_close_with_timeout(Clock::now() + 3s));
    ASSERT_TRUE(newer->wait_until([&] { return newer->events_clients() == 0; }));
  }
  newer->stop();
}

}  // namespace
}  // namespace sigilbox
