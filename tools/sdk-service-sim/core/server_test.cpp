/*
 * Tests for sim::Server: each test starts a server in a fresh temporary home with token "tok" on
 * port 0 and talks to it over real HTTP. fetch blocks its calling thread until the status and body
 * have arrived. The tests check three things: the discovery files the server writes and withdraws,
 * the order in which a reply is chosen (script, then handler, then 404), and that a delayed script
 * reply does not stall other requests.
 */
#include "core/server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include <boost/asio.hpp>

#include "korvo/net/http.h"

namespace sim {
namespace {

using namespace std::chrono_literals;

// nlohmann's parse throws on a missing or malformed file, and the exception fails the test.
nlohmann::json read_json_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

// GET `url`; the status and the raw body.
std::pair<unsigned, std::string> fetch(const std::string& url) {
  // A private io_context per call lets fetch run on any thread, including the one the delay test
  // spawns; run() returns once the coroutine has finished.
  boost::asio::io_context ioc;
  std::pair<unsigned, std::string> out{0, ""};
  boost::asio::co_spawn(
      ioc,
      [&]() -> boost::asio::awaitable<void> {
        korvo::net::HttpClient client;
        auto response = co_await client.get(url);
        if (!response) {
          // On a transport failure the status stays 0 and the error text takes the body's place,
          // so a failed status assertion shows why.
          out.second = response.error();
          co_return;
        }
        out.first = response->status();
        auto body = co_await response->bytes();
        out.second = body ? *body : body.error();
      },
      boost::asio::detached);
  ioc.run();
  return out;
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps concurrent test runs from sharing one home.
    home_ = std::filesystem::temp_directory_path() / ("sim-core-test-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(home_);
    // Port 0 lets the server choose a free port, which the tests read back with port(); "tok" is
    // the token expected in conn.json.
    auto started = Server::start({home_, {}, 0, "tok", 2, true});
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(started.value());
  }
  void TearDown() override {
    // The server goes first, so it is gone before its home is deleted.
    server_.reset();
    std::filesystem::remove_all(home_);
  }
  std::filesystem::path home_;
  std::unique_ptr<Server> server_;
};

TEST_F(ServerTest, AnnouncesItselfThroughTheDiscoveryFilesAndWithdrawsOnStop) {
  auto path_config = read_json_file(home_ / ".korvo.path.config");
  EXPECT_EQ(path_config.at("url"), (home_ / ".korvo-data").string());
  auto conn = read_json_file(home_ / ".korvo-data" / "server" / "conn.json");
  EXPECT_EQ(conn.at("port"), server_->port());
  EXPECT_EQ(conn.at("token"), "tok");
  EXPECT_TRUE(conn.at("pid").is_number_unsigned());
  EXPECT_TRUE(conn.at("startedAt").is_string());
  EXPECT_NE(server_->port(), 0);

  server_->stop();
  EXPECT_FALSE(std::filesystem::exists(server_->conn_json_path()));
}

TEST_F(ServerTest, ScriptsOverrideTheHandlerWhichOverridesNotFound) {
  // base_url already carries the "/api/v1" prefix, as the handled path below shows; with no
  // handler and no script the answer is 404.
  EXPECT_EQ(fetch(server_->base_url() + "/a").first, 404u);

  server_->set_handler([](const Request& r) { return Reply::json({{"path", r.path()}}); });
  auto handled = fetch(server_->base_url() + "/a?x=1");
  EXPECT_EQ(handled.first, 200u);
  // The handler sees the path without the "?x=1" query.
  EXPECT_EQ(handled.second, R"({"path":"/api/v1/a"})");

  server_->script("GET", "/api/v1/a", Script::answer(Reply::text("scripted", 299)));
  server_->script("POST", "/api/v1/b", Script::answer(Reply::text("other method", 500)));
  EXPECT_EQ(fetch(server_->base_url() + "/a"), (std::pair<unsigned, std::string>{299, "scripted"}));
  EXPECT_EQ(fetch(server_->base_url() + "/b").first, 200u);  // GET falls through to the handler

  // With the scripts gone, the handler answers again.
  server_->clear_scripts();
  EXPECT_EQ(fetch(server_->base_url() + "/a").first, 200u);
  // Five fetches were made, and each was recorded whether it was scripted, handled or a 404.
  EXPECT_EQ(server_->requests().size(), 5u);
}

TEST_F(ServerTest, DelayedReplyWaitsWithoutHoldingUpOtherRequests) {
  Script slow = Script::answer(Reply::text("slow"));
  slow.delay = 400ms;
  // An empty method still matches the GET that fetch sends.
  server_->script("", "/api/v1/slow", slow);
  std::thread t([&] { fetch(server_->base_url() + "/slow"); });
  // Waiting until the slow request is recorded makes sure the fast one arrives while the slow one
  // is still pending.
  ASSERT_TRUE(server_->wait_until([&] { return server_->requests().size() == 1; }));
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch(server_->base_url() + "/fast").first, 404u);
  // 300ms is well under the 400ms delay, so passing means the fast request did not queue behind
  // the slow one.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 300ms);
  t.join();
}

}  // namespace
}  // namespace sim
