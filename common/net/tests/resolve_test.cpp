/*
 * Tests the resolve step on its own and inside the HTTP client, using FakeLookup in place of the
 * system resolver. resolve() takes a host, a port, a time limit and a lookup function. The tests
 * check that a lookup that never answers ends at its limit without delaying a lookup beside it,
 * and that system_lookup answers a numeric address and fails on an unknown name. They also check
 * that a client built on a stalled lookup still ends by time limit or cancel(), and that URL
 * credentials become a Basic Authorization header while Host keeps the URL's name.
 */
#include "korvo/net/resolve.h"

#include <gtest/gtest.h>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "korvo/net/fake_lookup.h"
#include "korvo/net/http.h"
#include "support.h"

namespace korvo::net {
namespace {

using namespace std::chrono_literals;
using boost::asio::awaitable;
using testing::run;
using Clock = std::chrono::steady_clock;

// The stall blocks whichever thread calls the lookup until stalling is destroyed. So the other
// answer arriving within 200ms, and the 300ms timeout firing at all, require resolve() to call the
// lookup away from the io_context's thread.
TEST(ResolveTest, AStalledLookupEndsAtItsLimitAndHoldsUpNoOther) {
  // Declared first so it is destroyed last, releasing the blocked lookup only after run() has
  // returned.
  FakeLookup stalling;
  using namespace boost::asio::experimental::awaitable_operators;
  auto started = Clock::now();
  Clock::duration other_answered{};
  auto [stalled, other] = run([&]() -> awaitable<std::tuple<Result<Endpoints>, Result<Endpoints>>> {
    auto answer_other = [&]() -> awaitable<Result<Endpoints>> {
      auto found = co_await resolve("other.example", 443, 2s, stalling.lookup());
      other_answered = Clock::now() - started;
      co_return found;
    };
    co_return co_await (resolve("stall.example", 443, 300ms, stalling.lookup()) && answer_other());
  }());
  auto elapsed = Clock::now() - started;
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error(), "operation timed out");
  // The stalled call ends no earlier than its own 300ms limit and well before the other call's 2s
  // limit.
  EXPECT_GE(elapsed, 300ms);
  EXPECT_LT(elapsed, 1s);
  ASSERT_TRUE(other) << other.error();
  EXPECT_EQ(other->begin()->endpoint().port(), 443);
  EXPECT_LT(other_answered, 200ms);
}

TEST(ResolveTest, SystemLookupAnswersAndFails) {
  auto numeric = system_lookup("127.0.0.1", 8080);
  ASSERT_TRUE(numeric) << numeric.error();
  EXPECT_EQ(numeric->begin()->endpoint().port(), 8080);
  // ".invalid" is a reserved top-level domain that never resolves.
  EXPECT_FALSE(system_lookup("no-such-host.invalid", 80));
}

class HttpLookupTest : public testing::ServiceTest {};

// The request's own time limit, and a cancelled client, both end a stalled lookup.
TEST_F(HttpLookupTest, RequestsWithAStalledLookupStillEnd) {
  FakeLookup stalling;
  // The host starts with "stall", so every lookup for this URL blocks until stalling is destroyed.
  const std::string url = "http://stall.example:" + std::to_string(sim().port()) + "/api/v1/x";
  struct Case {
    const char* name;
    bool cancel;  // else the request's time limit runs out
    const char* cause;
  };
  for (const Case& c : std::vector<Case>{{"time limit", false, "operation timed out"},
                                         {"cancelled", true, "operation cancelled"}}) {
    auto started = Clock::now();
    auto sent = run([&]() -> awaitable<Result<unsigned>> {
      HttpClient client(stalling.lookup());
      if (c.cancel) {
        auto executor = co_await boost::asio::this_coro::executor;
        // The handler holds its own shared_ptr to the timer, keeping it alive until it fires.
        // Calling cancel() on the captured copy of client ends the send, as the "operation
        // cancelled" cause shows.
        auto timer = std::make_shared<boost::asio::steady_timer>(executor, 200ms);
        timer->async_wait([timer, client](auto) mutable { client.cancel(); });
      }
      HttpRequest request{Method::get, url, std::nullopt, std::nullopt};
      // Only the time-limit case sets a timeout; the cancel case has none, so only cancel() can
      // end it.
      if (!c.cancel) request.timeout = 200ms;
      auto response = co_await client.send(std::move(request));
      if (!response) co_return Error{response.error()};
      co_return response->status();
    }());
    ASSERT_FALSE(sent) << c.name;
    EXPECT_EQ(sent.error(), "error sending request for url (" + url + "): " + c.cause) << c.name;
    EXPECT_LT(Clock::now() - started, 1s) << c.name;
  }
}

TEST_F(HttpLookupTest, UrlCredentialsGoOutAsBasicAuthorization) {
  FakeLookup names;
  const std::string port = std::to_string(sim().port());
  struct Case {
    std::string userinfo;
    const char* authorization;  // nullptr: no header
  };
  // Userinfo is percent-decoded before encoding (%65 gives e, %40 gives @, %3A gives ':'), and a
  // ':' inside the password stays part of it. A user with no password gets an empty one after the
  // colon, and no userinfo sends no header.
  for (const Case& c : std::vector<Case>{
           {"user:pass@", "Basic dXNlcjpwYXNz"},                 // user:pass
           {"us%65r:p%40ss%3Aw@", "Basic dXNlcjpwQHNzOnc="},     // user:p@ss:w
           {"user@", "Basic dXNlcjo="},                          // user:
           {":secret@", "Basic OnNlY3JldA=="},                   // :secret
           {"", nullptr},
       }) {
    // Earlier cases' records are cleared so that at(0) is this case's request.
    sim().clear_requests();
    const std::string url = "http://" + c.userinfo + "repo.example:" + port + "/api/v1/x";
    auto status = run([&]() -> awaitable<Result<unsigned>> {
      HttpClient client(names.lookup());
      auto response = co_await client.get(url);
      if (!response) co_return Error{response.error()};
      co_return response->status();
    }());
    ASSERT_TRUE(status) << c.userinfo << ": " << status.error();
    auto request = sim().requests().at(0);
    EXPECT_EQ(request.header("Authorization").value_or("(none)"),
              c.authorization ? c.authorization : "(none)") << c.userinfo;
    EXPECT_EQ(request.header("Host"), "repo.example:" + port) << c.userinfo;
  }
}

}  // namespace
}  // namespace korvo::net
