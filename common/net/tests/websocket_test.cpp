/*
 * Exercises WebSocketClient end to end. Most tests drive it against the fixture's simulated
 * service: its push_* calls send frames to the client, and received_frames() records what the
 * client sent back. The budget and close tests instead run a bare Beast peer on a loopback port in
 * a thread of their own. The helper observe connects, runs a test's action inside the coroutine,
 * then pulls next() until it fails, ends or has enough events. Each test hands its coroutine to
 * run and checks the events, the ReadEnd or the error text that come back.
 */
#include "korvo/net/websocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/websocket.hpp>

#include "support.h"

namespace korvo::net {
namespace {

using namespace std::chrono_literals;
using boost::asio::awaitable;
using testing::run;
using testing::ServiceTest;
using Kind = WsMessage::Kind;
using Frame = sim::ReceivedFrame;

class WebSocketTest : public ServiceTest {
 protected:
  // Counts the frames the service received from the client whose kind and payload both match; each
  // bool adds 0 or 1, so two pongs "one" give 2.
  std::size_t count(Frame::Kind kind, const std::string& payload) {
    std::size_t n = 0;
    for (const auto& f : sim().received_frames()) n += f.kind == kind && f.payload == payload;
    return n;
  }
};

// Connects, lets `act` make the service do something, then collects events
// until the stream ends, fails, or `want` events have come.
struct Seen {
  // Messages in the order next() handed them over.
  std::vector<WsMessage> events;
  // The text of the read error that stopped the loop, if one did.
  std::optional<std::string> error;
  // True when next() yielded an empty item: the stream ended without an error.
  bool ended = false;
};

// A failed connect becomes the coroutine's error, so a Seen value means the connect worked and
// later read errors sit in Seen::error. The default want of 100 lets tests that end with a close
// or drop collect until then.
awaitable<Result<Seen>> observe(std::string url, std::function<void()> act, std::size_t want = 100) {
  auto ws = co_await WebSocketClient::connect(std::move(url), 5s);
  if (!ws) co_return Error{ws.error()};
  // The action runs on the coroutine's own thread before the first next(), so everything it pushes
  // is queued before the client reads; a failed ASSERT inside it returns only from the lambda.
  act();
  Seen seen;
  while (seen.events.size() < want) {
    auto item = co_await ws->next();
    if (!item) {
      seen.error = item.error();
      break;
    }
    if (!*item) {
      seen.ended = true;
      break;
    }
    seen.events.push_back(std::move(**item));
  }
  co_return seen;
}

TEST_F(WebSocketTest, FramesArriveAsDistinctEventsInOrder) {
  auto seen = run(observe(sim().events_url(), [&] {
    // Waiting for the service to count this client makes sure the pushes go to it.
    ASSERT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
    sim().push_text(R"({"processId":"p1"})");
    sim().push_binary(std::string("\0\1\2\3\4", 5));
    sim().push_ping("are you there");
    sim().push_text("[SVR_LOG] [INFO] done");
  }, 4));
  ASSERT_TRUE(seen) << seen.error();
  ASSERT_EQ(seen->events.size(), 4u);
  EXPECT_EQ(seen->events[0].kind, Kind::text);
  EXPECT_EQ(seen->events[0].payload, R"({"processId":"p1"})");
  EXPECT_EQ(seen->events[1].kind, Kind::binary);
  EXPECT_EQ(seen->events[1].payload.size(), 5u);
  EXPECT_EQ(seen->events[2].kind, Kind::ping);
  EXPECT_EQ(seen->events[2].payload, "are you there");
  EXPECT_FALSE(seen->events[2].pong_error);
  EXPECT_EQ(seen->events[3].payload, "[SVR_LOG] [INFO] done");
}

TEST_F(WebSocketTest, EachPingGetsExactlyOnePongWithItsPayload) {
  auto seen = run(observe(sim().events_url(), [&] {
    ASSERT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
    sim().push_ping("one");
    sim().push_ping("two");
    sim().push_text("after");
  }, 3));
  ASSERT_TRUE(seen) << seen.error();
  // Waiting for the later pong and then pausing lets a duplicate of either pong show up in the
  // counts.
  ASSERT_TRUE(sim().wait_until([&] { return count(Frame::Kind::pong, "two") == 1; }));
  std::this_thread::sleep_for(100ms);  // room for a stray second pong to show up
  EXPECT_EQ(count(Frame::Kind::pong, "one"), 1u);
  EXPECT_EQ(count(Frame::Kind::pong, "two"), 1u);
}

TEST_F(WebSocketTest, APongThatCannotBeSentIsReportedWithItsPing) {
  auto seen = run(observe(sim().events_url(), [&] {
    // The reset happens before the client reads anything. The ping is still read from data already
    // received, but its pong write fails; the ping event carries that failure and the next read
    // reports the lost connection.
    ASSERT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
    sim().push_text("before");
    sim().push_ping("p");
    sim().reset_events();
    // The client runs on this thread: it reads nothing until the reset has landed, so
    // its Pong meets a connection that is gone.
    std::this_thread::sleep_for(200ms);
  }));
  ASSERT_TRUE(seen) << seen.error();
  ASSERT_EQ(seen->events.size(), 2u);
  EXPECT_EQ(seen->events[0].payload, "before");
  EXPECT_EQ(seen->events[1].kind, Kind::ping);
  EXPECT_EQ(seen->events[1].payload, "p");
  ASSERT_TRUE(seen->events[1].pong_error);
  EXPECT_FALSE(seen->events[1].pong_error->empty());
  EXPECT_TRUE(seen->error);  // then the connection is reported gone
}

TEST_F(WebSocketTest, CloseFromServerIsReportedThenTheStreamEnds) {
  auto seen = run(observe(sim().events_url(), [&] {
    ASSERT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
    // A Close becomes one close event with its code and reason; after it next() signals the end
    // rather than an error.
    sim().push_close(1001, "going away");
  }));
  ASSERT_TRUE(seen) << seen.error();
  ASSERT_EQ(seen->events.size(), 1u);
  EXPECT_EQ(seen->events[0].kind, Kind::close);
  ASSERT_TRUE(seen->events[0].close);
  EXPECT_EQ(seen->events[0].close->code, 1001);
  EXPECT_EQ(seen->events[0].close->reason, "going away");
  EXPECT_TRUE(seen->ended);
  EXPECT_FALSE(seen->error);
}

TEST_F(WebSocketTest, DroppedConnectionIsAReadError) {
  auto seen = run(observe(sim().events_url(), [&] {
    ASSERT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
    // Dropping without a Close gives no events and a read error, with ended left false, so the two
    // endings stay apart.
    sim().drop_events();
  }));
  ASSERT_TRUE(seen) << seen.error();
  EXPECT_TRUE(seen->events.empty());
  ASSERT_TRUE(seen->error);
  EXPECT_FALSE(seen->ended);
}

// read_until_over hands over what arrives before the end and says how it came; stopped,
// it leaves the connection as it was.
TEST_F(WebSocketTest, ReadUntilOverSaysHowTheReadingEnded) {
  using End = ReadEnd::Kind;
  // One way the reading ends: `end` runs after the two pushes, or is null so the timer stops the
  // reading; `kind` is the ReadEnd expected.
  struct Case {
    const char* name;
    std::function<void(sim::Server&)> end;  // none: stopped by a timer
    End kind;
  };
  const Case cases[] = {
      {"close", [](sim::Server& s) { s.push_close(1001, "going away"); }, End::closed},
      {"drop", [](sim::Server& s) { s.drop_events(); }, End::failed},
      {"stop", nullptr, End::stopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> got;
    auto end = run([&]() -> awaitable<Result<ReadEnd>> {
      using namespace boost::asio::experimental::awaitable_operators;
      auto ws = co_await WebSocketClient::connect(sim().events_url(), 5s);
      if (!ws) co_return Error{ws.error()};
      EXPECT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
      sim().push_ping("p");
      sim().push_text("before");
      if (c.end) c.end(sim());
      auto on_message = [&](const WsMessage& m) { got.push_back(m.payload); };
      // With an end action, 10s leaves the reading time to end by itself; without one, 300ms stops
      // it while the connection is still open.
      boost::asio::steady_timer stop(co_await boost::asio::this_coro::executor, c.end ? 10s : 300ms);
      // The || operator waits for the first of the two to finish and cancels the other; index 0 of
      // r holds read_until_over's result and index 1 the timer's.
      auto r = co_await (read_until_over(*ws, on_message) ||
                         stop.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable)));
      if (r.index() == 1) {
        // The connection is still there: what comes next arrives.
        sim().push_text("after");
        auto next = co_await ws->next();
        EXPECT_TRUE(next && *next && (*next)->payload == "after");
        co_return ReadEnd{End::stopped, {}, {}};
      }
      co_return std::get<0>(r);
    }());
    ASSERT_TRUE(end) << end.error();
    EXPECT_EQ(end->kind, c.kind);
    // The ping and the text reach on_message in order before any ending.
    EXPECT_EQ(got, (std::vector<std::string>{"p", "before"}));
    // Only a failed ending carries error text, and only a closed one carries close details.
    EXPECT_EQ(end->kind == End::failed, !end->error.empty());
    EXPECT_EQ(end->close.has_value(), c.kind == End::closed);
    if (end->close) {
      EXPECT_EQ(end->close->reason, "going away");
    }
    // The connection goes away with the coroutine, so the next case's wait for one client sees its
    // own.
    ASSERT_TRUE(sim().wait_until([&] { return sim().events_clients() == 0; }));
  }
}

// close() with no arguments must send exactly one Close with an empty payload, which the service
// records with code 0.
TEST_F(WebSocketTest, ClientSendsFramesAndClosesWithoutStatusCode) {
  auto done = run([&]() -> awaitable<Result<bool>> {
    auto ws = co_await WebSocketClient::connect(sim().events_url());
    if (!ws) co_return Error{ws.error()};
    WsMessage hello{Kind::text, "hello", std::nullopt, std::nullopt};  // named: g++ 12 mishandles braced temporaries in co_await
    auto sent = co_await ws->send(std::move(hello));
    if (!sent) co_return Error{sent.error()};
    co_await ws->close();
    co_return true;
  }());
  ASSERT_TRUE(done) << done.error();
  ASSERT_TRUE(sim().wait_until([&] { return count(Frame::Kind::close, "") == 1; }));
  EXPECT_EQ(count(Frame::Kind::text, "hello"), 1u);
  for (const auto& f : sim().received_frames()) {
    if (f.kind == Frame::Kind::close) {
      EXPECT_EQ(f.code, 0);
    }
  }
  EXPECT_TRUE(sim().wait_until([&] { return sim().events_clients() == 0; }));
}

// Restarts the service with a token holding '&', a space and '/' so the encoding shows in the
// request target. It then checks four failures: a wrong token (401), a refused upgrade (403), an
// upgrade that outlasts the 300ms connect limit, and no server at all.
TEST_F(WebSocketTest, RefusedUpgradesFailWithTheStatusAndNeverTheToken) {
  server_.reset();
  start("s3cr&t tok/en");
  const std::string token = sim().token();
  const std::string good = sim().events_url();
  const std::string wrong = "ws://127.0.0.1:" + std::to_string(sim().port()) + "/events?token=nope";
  auto connect = [](std::string url) {
    return run([&]() -> awaitable<Result<bool>> {
      auto ws = co_await WebSocketClient::connect(url, 5s);
      if (!ws) co_return Error{ws.error()};
      co_return true;
    }());
  };

  // The token travels encoded and the service reads it back unchanged.
  EXPECT_TRUE(connect(good));
  // '&' becomes %26, the space %20 and '/' %2F, so the token stays one query value.
  EXPECT_NE(sim().requests().back().target.find("token=s3cr%26t%20tok%2Fen"), std::string::npos);

  auto bad_token = connect(wrong);
  ASSERT_FALSE(bad_token);
  EXPECT_EQ(bad_token.error(), "HTTP error: 401 Unauthorized");

  sim().set_events_behaviour({true, 403, false});
  auto refused = connect(good);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "HTTP error: 403 Forbidden");

  sim().set_events_behaviour({false, 403, true});
  auto started = std::chrono::steady_clock::now();
  auto stalled = run([&]() -> awaitable<Result<bool>> {
    auto ws = co_await WebSocketClient::connect(good, 300ms);
    if (!ws) co_return Error{ws.error()};
    co_return true;
  }());
  ASSERT_FALSE(stalled);
  // Finishing well under three seconds shows connect gave up close to its 300ms limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  EXPECT_NE(stalled.error().find("timed out"), std::string::npos) << stalled.error();

  // With the service gone, connecting to the port is refused.
  server_.reset();
  auto nobody = connect(good);
  ASSERT_FALSE(nobody);
  EXPECT_NE(nobody.error().find("Connection refused"), std::string::npos) << nobody.error();

  // Both the raw prefix and its encoded form are searched, because the URL carries the encoded
  // token.
  for (const auto& text : {bad_token.error(), refused.error(), stalled.error(), nobody.error()}) {
    EXPECT_EQ(text.find("s3cr"), std::string::npos) << text;
    EXPECT_EQ(text.find("s3cr%26t"), std::string::npos) << text;
  }
}

// An oversized message becomes a too_large event with its length and an empty payload, and the
// text pushed after it still arrives. Event 2i belongs to case i and event 2i+1 is its follow-up.
TEST_F(WebSocketTest, MessagesOverTheLimitAreDroppedAndTheConnectionStays) {
  struct Case {
    std::string name;
    std::string payload;
    bool binary;
    Kind kind;  // as reported
  };
  // Exactly kMaxMessageBytes still passes; one byte more is too_large.
  const std::size_t limit = kMaxMessageBytes;
  // The last case sends 16 << 20 = 16,777,216 bytes of '['.
  const std::vector<Case> cases = {
      {"text at the limit", std::string(limit, 'a'), false, Kind::text},
      {"text one over", std::string(limit + 1, 'b'), false, Kind::too_large},
      {"binary one over", std::string(limit + 1, 'c'), true, Kind::too_large},
      {"16 MiB of [", std::string(16 << 20, '['), false, Kind::too_large},
  };
  auto seen = run(observe(sim().events_url(), [&] {
    ASSERT_TRUE(sim().wait_until([&] { return sim().events_clients() == 1; }));
    for (const Case& c : cases) {
      if (c.binary) sim().push_binary(c.payload);
      else sim().push_text(c.payload);
      sim().push_text("after " + c.name);
    }
  }, 2 * cases.size()));
  ASSERT_TRUE(seen) << seen.error();
  ASSERT_EQ(seen->events.size(), 2 * cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const WsMessage& m = seen->events[2 * i];
    EXPECT_EQ(m.kind, c.kind);
    if (c.kind == Kind::too_large) {
      EXPECT_EQ(m.length, c.payload.size());
      EXPECT_EQ(m.payload, "");
    } else {
      EXPECT_EQ(m.payload, c.payload);
    }
    EXPECT_EQ(seen->events[2 * i + 1].payload, "after " + c.name);
  }
}

// A peer that writes faster than the caller takes messages is held back once the
// messages waiting for next() reach the budget; nothing is lost.
TEST(WebSocketBudgetTest, ReadingPausesAtTheBudgetAndLosesNothing) {
  namespace asio = boost::asio;
  using tcp = asio::ip::tcp;
  constexpr int kMessages = 48;
  constexpr std::size_t kSize = 1 << 20;  // 48 MiB in all, 12 times the budget
  // The peer runs its own io_context on another thread with blocking Beast calls, so its writes go
  // on regardless of the client's reads.
  asio::io_context peer_ioc;
  tcp::acceptor acceptor(peer_ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const auto port = acceptor.local_endpoint().port();
  // Messages whose blocking write has finished; read after the pause to see how far the peer got.
  std::atomic<int> written{0};
  std::thread peer([&] {
    tcp::socket socket(peer_ioc);
    acceptor.accept(socket);
    boost::beast::websocket::stream<tcp::socket> ws(std::move(socket));
    ws.accept();
    boost::system::error_code ec;
    for (int i = 0; i < kMessages && !ec; ++i) {
      // Message i is kSize copies of 'a' + i % 26, so message 27 is all 'b'.
      ws.write(asio::buffer(std::string(kSize, static_cast<char>('a' + i % 26))), ec);
      if (!ec) ++written;
    }
    // Ends the client's loop with a close event or with the stream's end.
    ws.close(boost::beast::websocket::close_code::normal, ec);
  });

  auto got = run([&]() -> awaitable<Result<std::pair<int, std::vector<std::string>>>> {
    auto ws = co_await WebSocketClient::connect("ws://127.0.0.1:" + std::to_string(port) + "/events", 5s);
    if (!ws) co_return Error{ws.error()};
    // Nobody takes a message for a while: the reader runs on, up to the budget.
    asio::steady_timer pause(co_await asio::this_coro::executor, 500ms);
    co_await pause.async_wait(asio::use_awaitable);
    // Taken before any next() call, it measures how far reading ran on its own.
    const int while_paused = written.load();
    std::vector<std::string> heads;
    for (;;) {
      auto item = co_await ws->next();
      if (!item) co_return Error{item.error()};
      // Stops at a close event or at the end of the stream; every other message must be exactly
      // kSize bytes.
      if (!*item || (**item).kind == Kind::close) break;
      if ((**item).payload.size() != kSize) co_return Error{"a message of " + std::to_string((**item).payload.size())};
      heads.push_back((**item).payload.substr(0, 1));
    }
    co_return std::pair{while_paused, std::move(heads)};
  }());
  // The peer's blocking writes finish only as the client reads, so the join comes after reading.
  peer.join();
  ASSERT_TRUE(got) << got.error();
  // The budget, socket buffers and the message in hand; far from all 48.
  EXPECT_LT(got->first, kMessages / 2);
  ASSERT_EQ(got->second.size(), static_cast<std::size_t>(kMessages));
  // Message i's first letter must be the one the peer wrote at i, so none was lost or reordered.
  for (int i = 0; i < kMessages; ++i) EXPECT_EQ(got->second[i], std::string(1, static_cast<char>('a' + i % 26)));
}

// The peer accepts the upgrade and then never reads. close() with a 200ms limit must still return
// well within 2s.
TEST(WebSocketCloseTest, CloseGivesUpOnAPeerThatNeverAnswers) {
  namespace asio = boost::asio;
  using tcp = asio::ip::tcp;
  asio::io_context peer_ioc;
  tcp::acceptor acceptor(peer_ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const auto port = acceptor.local_endpoint().port();
  std::promise<void> release;
  std::thread peer([&] {
    tcp::socket socket(peer_ioc);
    acceptor.accept(socket);
    boost::beast::websocket::stream<tcp::socket> ws(std::move(socket));
    ws.accept();
    release.get_future().wait();  // never reads, so the Close frame goes unanswered
  });

  auto started = std::chrono::steady_clock::now();
  auto closed = run([&]() -> awaitable<Result<bool>> {
    auto ws = co_await WebSocketClient::connect("ws://127.0.0.1:" + std::to_string(port) + "/events", 5s);
    if (!ws) co_return Error{ws.error()};
    co_await ws->close(std::nullopt, 200ms);
    co_return true;
  }());
  auto elapsed = std::chrono::steady_clock::now() - started;
  // Released only after timing, so the peer thread can finish and join returns.
  release.set_value();
  peer.join();
  ASSERT_TRUE(closed) << closed.error();
  EXPECT_LT(elapsed, 2s);
}

}  // namespace
}  // namespace korvo::net
