/*
 * Tests for sim::Server: each test starts a server in a fresh temporary home with token "tok" on
 * port 0 and drives it either through fetch (a blocking HTTP GET) or through exchange, which
 * writes a raw request so the test controls every header, Host and Origin included. They check the
 * discovery files, the order script > handler > 404, star patterns in script paths, a delayed
 * reply that does not stall others, and the CORS and Host checks. The Host and Origin checks must
 * refuse a request before any route or handler runs.
 */
#include "core/server.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <fstream>
#include <random>

#include <boost/asio.hpp>

#include "korvo/net/http.h"

namespace sim {
namespace {

using namespace std::chrono_literals;

nlohmann::json read_json_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

// GET `url`; the status and the raw body.
std::pair<unsigned, std::string> fetch(const std::string& url) {
  // Each call owns its io_context, so fetch can run on a spawned thread while the test thread
  // fetches too.
  boost::asio::io_context ioc;
  std::pair<unsigned, std::string> out{0, ""};
  boost::asio::co_spawn(
      ioc,
      [&]() -> boost::asio::awaitable<void> {
        korvo::net::HttpClient client;
        auto response = co_await client.get(url);
        if (!response) {
          // A transport failure leaves the status at 0 and puts the error text in the body slot.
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

// Sends one raw HTTP/1.1 request; the whole answer as text (the server closes after it).
std::string exchange(std::uint16_t port, const std::string& request) {
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket socket(ioc);
  // The request must carry "Connection: close", since the reading loop below only ends when the
  // server closes the socket.
  socket.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
  boost::asio::write(socket, boost::asio::buffer(request));
  std::string answer;
  boost::system::error_code ec;
  std::array<char, 4096> buf;
  // The loop keeps reading while bytes arrive or no error is set; at end of stream read_some
  // returns 0 with an error, and that stops it.
  for (std::size_t n; (n = socket.read_some(boost::asio::buffer(buf), ec)) > 0 || !ec;) answer.append(buf.data(), n);
  return answer;
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps concurrent runs from sharing one home.
    home_ = std::filesystem::temp_directory_path() / ("sim-core-test-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(home_);
    // Port 0 lets the server pick any free port; "tok" is the token expected in conn.json.
    auto started = Server::start({home_, {}, 0, "tok", 2, true});
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(started.value());
  }
  void TearDown() override {
    // The server is destroyed before its home directory is removed.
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
  // A real port was bound, not the 0 that was asked for.
  EXPECT_NE(server_->port(), 0);

  server_->stop();
  EXPECT_FALSE(std::filesystem::exists(server_->conn_json_path()));
}

TEST_F(ServerTest, ScriptsOverrideTheHandlerWhichOverridesNotFound) {
  // With neither handler nor script, "/a" answers 404.
  EXPECT_EQ(fetch(server_->base_url() + "/a").first, 404u);

  server_->set_handler([](const Request& r) { return Reply::json({{"path", r.path()}}); });
  // The handler sees "/api/v1/a" without the query.
  auto handled = fetch(server_->base_url() + "/a?x=1");
  EXPECT_EQ(handled.first, 200u);
  EXPECT_EQ(handled.second, R"({"path":"/api/v1/a"})");

  server_->script("GET", "/api/v1/a", Script::answer(Reply::text("scripted", 299)));
  server_->script("POST", "/api/v1/b", Script::answer(Reply::text("other method", 500)));
  EXPECT_EQ(fetch(server_->base_url() + "/a"), (std::pair<unsigned, std::string>{299, "scripted"}));
  // The POST script does not match a GET on the same path.
  EXPECT_EQ(fetch(server_->base_url() + "/b").first, 200u);  // GET falls through to the handler

  server_->clear_scripts();
  EXPECT_EQ(fetch(server_->base_url() + "/a").first, 200u);
  // Five fetches, each recorded however it was answered.
  EXPECT_EQ(server_->requests().size(), 5u);
}

TEST_F(ServerTest, AScriptsStarStandsForAnyTextAndTheVeryPathComesFirst) {
  server_->set_handler([](const Request&) { return Reply::text("handled"); });
  // The star pattern is registered before the exact path, so the exact path's precedence below
  // cannot come from registration order.
  server_->script("GET", "/api/v1/ext/*/on", Script::answer(Reply::text("any", 503)));
  server_->script("GET", "/api/v1/ext/b/on", Script::answer(Reply::text("b", 500)));
  struct Case {
    std::string path;
    std::pair<unsigned, std::string> reply;
  };
  // A star matches any text, including the encoded slash in "a%2Fc", but it cannot stand in for a
  // missing segment: "/ext/on" lacks the text between its two slashes and falls through to the
  // handler, as does "/ext/a/off".
  for (const auto& c : std::vector<Case>{{"/ext/a/on", {503, "any"}},
                                         {"/ext/a%2Fc/on", {503, "any"}},
                                         {"/ext/b/on", {500, "b"}},
                                         {"/ext/a/off", {200, "handled"}},
                                         {"/ext/on", {200, "handled"}}}) {
    EXPECT_EQ(fetch(server_->base_url() + c.path), c.reply) << c.path;
  }
}

TEST_F(ServerTest, DelayedReplyWaitsWithoutHoldingUpOtherRequests) {
  Script slow = Script::answer(Reply::text("slow"));
  slow.delay = 400ms;
  // An empty method matches the GET that fetch sends.
  server_->script("", "/api/v1/slow", slow);
  std::thread t([&] { fetch(server_->base_url() + "/slow"); });
  // Waiting until the slow request is recorded ensures the fast one is sent while the slow one is
  // held.
  ASSERT_TRUE(server_->wait_until([&] { return server_->requests().size() == 1; }));
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch(server_->base_url() + "/fast").first, 404u);
  // Passing under 300ms, against a 400ms delay, shows the fast request was not queued behind the
  // slow one.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 300ms);
  t.join();
}

TEST_F(ServerTest, AdmitsTheProgramsPageOriginAcrossOrigins) {
  server_->set_handler([](const Request&) { return Reply::json({{"ok", true}}); });
  const std::string own = "com.brevane.korvo.stowline://localhost";
  struct Case {
    std::string method, origin, preflight_method;
    std::string status_line;
    std::string allow_origin;  // expected Access-Control-Allow-Origin; "" for none
  };
  // Only the program's own page origin is admitted and echoed back. A preflight from a foreign
  // origin or with no Origin at all is refused with 403. A plain GET without an Origin header is
  // served normally but gets no Access-Control-Allow-Origin.
  const std::vector<Case> cases = {
      {"OPTIONS", own, "GET", "HTTP/1.1 204", own},
      {"OPTIONS", "http://evil.example", "GET", "HTTP/1.1 403", ""},
      {"OPTIONS", "", "GET", "HTTP/1.1 403", ""},
      {"GET", own, "", "HTTP/1.1 200", own},
      {"GET", "http://evil.example", "", "HTTP/1.1 403", ""},
      {"GET", "", "", "HTTP/1.1 200", ""},
  };
  for (const Case& c : cases) {
    // "Connection: close" makes the server close after its answer, which exchange needs in order
    // to return.
    std::string request = c.method + " /api/v1/sdk-path HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!c.origin.empty()) request += "Origin: " + c.origin + "\r\n";
    if (!c.preflight_method.empty()) {
      request += "Access-Control-Request-Method: " + c.preflight_method +
                 "\r\nAccess-Control-Request-Headers: content-type\r\n";
    }
    const std::string answer = exchange(server_->port(), request + "\r\n");
    SCOPED_TRACE(c.method + " from " + c.origin);
    EXPECT_EQ(answer.substr(0, c.status_line.size()), c.status_line) << answer;
    const std::string header = "Access-Control-Allow-Origin: ";
    const auto at = answer.find(header);
    if (c.allow_origin.empty()) {
      EXPECT_EQ(at, std::string::npos) << answer;
    } else {
      ASSERT_NE(at, std::string::npos) << answer;
      // Taking two extra characters and expecting "\r\n" makes a longer allowed origin that merely
      // starts with the expected one fail.
      EXPECT_EQ(answer.substr(at + header.size(), c.allow_origin.size() + 2), c.allow_origin + "\r\n");
    }
    // Only an admitted preflight must list the allowed headers and methods.
    if (c.status_line == "HTTP/1.1 204") {
      EXPECT_NE(answer.find("Access-Control-Allow-Headers: Content-Type\r\n"), std::string::npos) << answer;
      EXPECT_NE(answer.find("Access-Control-Allow-Methods: GET, POST, PUT, DELETE\r\n"), std::string::npos);
    }
  }
}

TEST_F(ServerTest, ForeignOriginsAndOtherHostNamesNeverReachARoute) {
  std::atomic<int> handled{0};
  // The atomic counter shows whether a request reached the handler, even if the handler runs on a
  // server thread.
  server_->set_handler([&](const Request&) {
    ++handled;
    return Reply::json({{"ok", true}});
  });
  const std::string port = std::to_string(server_->port());
  const std::string own = "com.brevane.korvo.stowline://localhost";
  struct Case {
    std::string request;  // up to the empty line
    std::string status_line;
    bool handled;
  };
  const std::vector<Case> cases = {
      // What the programs (no Origin) and the stowline page send.
      {"GET /api/v1/x HTTP/1.1\r\nHost: 127.0.0.1:" + port, "HTTP/1.1 200", true},
      {"GET /api/v1/x HTTP/1.1\r\nHost: localhost:" + port, "HTTP/1.1 200", true},
      {"GET /api/v1/x HTTP/1.1\r\nHost: LocalHost:" + port, "HTTP/1.1 200", true},
      {"GET /api/v1/x HTTP/1.1\r\nHost: 127.0.0.1", "HTTP/1.1 200", true},
      {"DELETE /api/v1/x HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nOrigin: " + own, "HTTP/1.1 200", true},
      // A page of another site, directly or through a name that resolves here.
      {"DELETE /api/v1/x HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nOrigin: https://evil.example",
       "HTTP/1.1 403", false},
      {"POST /api/v1/x HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nOrigin: null\r\nContent-Length: 0",
       "HTTP/1.1 403", false},
      {"GET /api/v1/x HTTP/1.1\r\nHost: evil.example:" + port, "HTTP/1.1 403", false},
      {"GET /api/v1/x HTTP/1.1\r\nHost: 127.0.0.1.evil.example:" + port, "HTTP/1.1 403", false},
      {"GET /api/v1/x HTTP/1.1\r\nHost: localhost:1", "HTTP/1.1 403", false},
      {"GET /api/v1/x HTTP/1.1\r\nHost: [::1]:" + port, "HTTP/1.1 403", false},
      {"GET /api/v1/x HTTP/1.0", "HTTP/1.1 403", false},
      // The event socket alike.
      {"GET /events?token=" + server_->token() + " HTTP/1.1\r\nHost: 127.0.0.1:" + port +
           "\r\nOrigin: https://evil.example\r\nUpgrade: websocket\r\nConnection: Upgrade, close\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13",
       "HTTP/1.1 403", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const int before = handled;
    // "Connection: close" is added unless the case sets its own Connection header, so exchange's
    // read-to-end always finishes.
    const bool closes = c.request.find("Connection:") != std::string::npos;
    const std::string request = c.request + (closes ? "" : "\r\nConnection: close") + "\r\n\r\n";
    const std::string answer = exchange(server_->port(), request);
    EXPECT_EQ(answer.substr(0, c.status_line.size()), c.status_line) << answer;
    EXPECT_EQ(handled - before, c.handled ? 1 : 0);
  }
  // The refused event upgrade, despite its valid token, left no event client behind.
  EXPECT_EQ(server_->events_clients(), 0u);
  // Refused requests are still recorded, as every request is.
  EXPECT_EQ(server_->requests().size(), cases.size());
}

}  // namespace
}  // namespace sim
