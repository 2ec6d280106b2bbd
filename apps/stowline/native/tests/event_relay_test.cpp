#include "event_relay.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <filesystem>
#include <future>
#include <sstream>
#include <thread>

#include "core/server.h"
#include "testing/recording_ui.h"

namespace stowline {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The event client against the simulated service, with standard output and standard
// error captured for the whole test.
class EventSocketTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() / ("stowline-events-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    if (!captured_) finish();
    server_.reset();  // ends any pump still running
    runtime_.shutdown();
    std::filesystem::remove_all(home_);
  }

  void start_service(std::string token = "tok") {
    sim::Options o;
    o.home = home_;
    o.token = std::move(token);
    auto s = sim::Server::start(std::move(o));
    ASSERT_TRUE(s) << s.error();
    server_ = std::move(s).value();
  }
  ConnConfig config() const { return ConnConfig{server_->port(), server_->token(), 1, "now"}; }

  // Runs the connect task to its end (the pump goes on on its own).
  void connect(ConnConfigSource source) {
    auto done = boost::asio::co_spawn(runtime_.executor(), run_event_socket(registry_, std::move(source)),
                                      boost::asio::use_future);
    done.get();
  }
  void connect_to_service() {
    connect([c = config()] { return korvo::Result<ConnConfig>(c); });
    ASSERT_TRUE(server_->wait_until([&] { return server_->events_clients() == 1; }));
  }
  // Ends the capture; the lines are in out_ and err_.
  void finish() {
    out_ = testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    captured_ = true;
  }
  bool pump_ended() {
    return server_->wait_until([&] { return server_->events_clients() == 0; });
  }
  std::size_t upgrades() const {
    std::size_t n = 0;
    for (const auto& r : server_->requests()) n += r.path() == "/events";
    return n;
  }

  std::filesystem::path home_;
  std::unique_ptr<sim::Server> server_;
  host::Runtime runtime_{2};
  std::shared_ptr<RecordingUi> ui_ = std::make_shared<RecordingUi>();
  ConnectionRegistry registry_{UiHandle(ui_)};
  std::string out_, err_;
  bool captured_ = false;
};

TEST_F(EventSocketTest, RelaysFramesInArrivalOrder) {
  start_service();
  connect_to_service();
  std::vector<std::string> sent;
  for (int i = 0; i < 300; ++i) {
    sent.push_back(i % 3 == 0 ? "[SVR_LOG] [INFO] line " + std::to_string(i)
                              : json{{"processId", "p" + std::to_string(i)}, {"payload", {{"progress", i}}}}.dump());
    server_->push_text(sent.back());
  }
  server_->push_text("not json, dropped");
  server_->push_text(R"({"starter":"s","progress":3,"maxProgress":9})");
  ASSERT_TRUE(ui_->wait_for_events(301));
  auto events = ui_->events();
  ASSERT_EQ(events.size(), 301u);
  for (int i = 0; i < 300; ++i) {
    if (i % 3 == 0) {
      EXPECT_EQ(events[i].name, "server-log");
      EXPECT_EQ(events[i].payload, sent[i]);
    } else {
      EXPECT_EQ(events[i].name, "progress");
      EXPECT_EQ(events[i].payload.dump(),
                R"({"max_progress":100,"process_id":"p)" + std::to_string(i) + R"(","progress":)" +
                    std::to_string(i) + "}");
    }
  }
  EXPECT_EQ(events[300].payload.dump(), R"({"max_progress":9,"process_id":"","progress":3,"starter":"s"})");
}

TEST_F(EventSocketTest, TokenTravelsEncodedAndIsNeverPrinted) {
  const std::string token = "s3cr&t #token/=";
  start_service(token);
  connect_to_service();
  server_->push_text("[SVR_LOG] [WARN] done");
  ASSERT_TRUE(ui_->wait_for_events(1));
  server_->push_close(1000, "bye");
  ASSERT_TRUE(pump_ended());
  finish();

  auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/events?token=s3cr%26t%20%23token%2F%3D");
  EXPECT_EQ(requests[0].query("token"), token);

  std::string port = std::to_string(server_->port());
  EXPECT_EQ(out_,
            "Connecting to WebSocket server: ws://127.0.0.1:" + port + "/events?token=***\n"
            "WebSocket connection established\n"
            "Stowline WebSocket connection established\n"
            "WebSocket connection closed: CloseFrame { code: 1000, reason: \"bye\" }\n");
  EXPECT_EQ(err_, "");
  for (const std::string& text : {out_, err_}) {
    EXPECT_EQ(text.find("s3cr"), std::string::npos);
    EXPECT_EQ(text.find("%26t"), std::string::npos);
  }
}

TEST_F(EventSocketTest, ServiceNotRunningDoublesThePrefixAndIsNotRetried) {
  // A port that was just free: nothing listens there.
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  std::uint16_t port = probe.local_endpoint().port();
  probe.close();
  int reads = 0;
  connect([&] {
    ++reads;
    return korvo::Result<ConnConfig>(ConnConfig{port, "tok", 1, "now"});
  });
  std::this_thread::sleep_for(200ms);
  finish();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(out_, "Connecting to WebSocket server: ws://127.0.0.1:" + std::to_string(port) + "/events?token=***\n");
  const std::string twice = "Failed to connect to WebSocket server: Failed to connect to WebSocket server: ";
  EXPECT_EQ(err_.rfind(twice, 0), 0u) << err_;
  EXPECT_GT(err_.size(), twice.size() + 1);
  EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1);
}

TEST_F(EventSocketTest, UnreadableConnectionRecordIsReportedOnce) {
  connect([] { return korvo::Result<ConnConfig>(korvo::error("Failed to read .korvo.path.config: gone")); });
  finish();
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "Failed to connect to WebSocket server: Failed to read .korvo.path.config: gone\n");
}

TEST_F(EventSocketTest, RefusedUpgradeIsAConnectFailure) {
  start_service();
  server_->set_events_behaviour(sim::EventsBehaviour{.refuse_upgrade = true});
  connect([c = config()] { return korvo::Result<ConnConfig>(c); });
  finish();
  EXPECT_EQ(err_.rfind("Failed to connect to WebSocket server: Failed to connect to WebSocket server: ", 0), 0u)
      << err_;
  EXPECT_EQ(upgrades(), 1u);
}

TEST_F(EventSocketTest, AnswersEachPingWithOnePongAndReportsOtherFrames) {
  start_service();
  connect_to_service();
  server_->push_ping("p-1");
  server_->push_binary("12345");
  server_->push_ping("p-2");
  server_->push_text("[SVR_LOG] [INFO] after");
  ASSERT_TRUE(ui_->wait_for_events(1));
  ASSERT_TRUE(server_->wait_until([&] { return server_->received_frames().size() >= 2; }));
  std::this_thread::sleep_for(100ms);  // room for a stray second pong to show up
  auto frames = server_->received_frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].kind, sim::ReceivedFrame::Kind::pong);
  EXPECT_EQ(frames[0].payload, "p-1");
  EXPECT_EQ(frames[1].kind, sim::ReceivedFrame::Kind::pong);
  EXPECT_EQ(frames[1].payload, "p-2");
  finish();
  EXPECT_NE(out_.find("Received binary message: 5 bytes\n"), std::string::npos) << out_;
}

TEST_F(EventSocketTest, HostileFramesCostOneLineEachAndTheNextFrameIsRelayed) {
  start_service();
  connect_to_service();
  const std::size_t limit = korvo::net::kMaxMessageBytes;
  struct Case {
    std::string name;
    std::string frame;
    std::string line;  // on standard error; empty: dropped without a trace
  };
  const std::string deep = std::string(8 << 20, '[') + std::string(8 << 20, ']');
  const std::vector<Case> cases = {
      {"16 MiB of [", std::string(16 << 20, '['),
       "Error handling message: message of 16777216 bytes dropped: longer than 1048576 bytes\n"},
      {"8 million levels, balanced", deep,
       "Error handling message: message of 16777216 bytes dropped: longer than 1048576 bytes\n"},
      {"one byte over the limit", "[SVR_LOG] " + std::string(limit - 9, 'x'),
       "Error handling message: message of 1048577 bytes dropped: longer than 1048576 bytes\n"},
      {"200 levels", std::string(200, '[') + std::string(200, ']'), ""},
      {"a value, then NUL", std::string("{\"processId\":\"p\"}\0", 18), ""},
  };
  int relayed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    server_->push_text(c.frame);
    server_->push_text("[SVR_LOG] next " + c.name);
    ASSERT_TRUE(ui_->wait_for_events(++relayed));
    EXPECT_EQ(ui_->events().back().payload, "[SVR_LOG] next " + c.name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    testing::internal::CaptureStderr();
  }
  // A frame at the limit is relayed whole.
  server_->push_text("[SVR_LOG] " + std::string(limit - 10, 'x'));
  ASSERT_TRUE(ui_->wait_for_events(++relayed));
  EXPECT_EQ(ui_->events().back().payload.get<std::string>().size(), limit);
  EXPECT_EQ(ui_->events().size(), cases.size() + 1);
}

TEST_F(EventSocketTest, CloseOrDropEndsThePumpWithoutReconnecting) {
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "drop" : "close");
    ui_ = std::make_shared<RecordingUi>();
    registry_ = ConnectionRegistry(UiHandle(ui_));
    start_service();
    connect_to_service();
    if (drop) {
      server_->drop_events();
    } else {
      server_->push_close(1001, "going away");
    }
    ASSERT_TRUE(pump_ended());
    server_->push_text("[SVR_LOG] [INFO] too late");
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(ui_->events().empty());
    EXPECT_EQ(upgrades(), 1u);
    server_.reset();
  }
  finish();
  EXPECT_NE(out_.find("WebSocket connection closed: CloseFrame { code: 1001, reason: \"going away\" }\n"),
            std::string::npos)
      << out_;
  EXPECT_EQ(err_.rfind("WebSocket error: ", 0), 0u) << err_;
}

TEST_F(EventSocketTest, CloseReasonsArePrintedOnOneLine) {
  struct Case {
    const char* reason;
    const char* printed;
  };
  for (const Case& c : std::vector<Case>{{"bye", R"("bye")"},
                                         {"line one\nline two\r", R"("line one\nline two\r")"},
                                         {"say \"hi\" \\ 5", R"("say \"hi\" \\ 5")"}}) {
    ui_ = std::make_shared<RecordingUi>();
    registry_ = ConnectionRegistry(UiHandle(ui_));
    start_service();
    connect_to_service();
    server_->push_close(4000, c.reason);
    ASSERT_TRUE(pump_ended());
    server_.reset();
  }
  finish();
  EXPECT_EQ(err_, "");
  std::vector<std::string> closes;
  std::istringstream lines(out_);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("WebSocket connection closed")) closes.push_back(line);
  EXPECT_EQ(closes, (std::vector<std::string>{
                        R"(WebSocket connection closed: CloseFrame { code: 4000, reason: "bye" })",
                        R"(WebSocket connection closed: CloseFrame { code: 4000, reason: "line one\nline two\r" })",
                        R"(WebSocket connection closed: CloseFrame { code: 4000, reason: "say \"hi\" \\ 5" })"}));
}

// A pong that cannot be sent is reported as such and does not stop the pump by itself; the
// connection that made it fail is then reported gone.
TEST_F(EventSocketTest, FailedPongIsReportedAsAFailedPong) {
  start_service();
  connect_to_service();
  // Both runtime threads stand still (the pump in its first emit, the other in a task that
  // waits), so the client reads nothing until the ping and the reset behind it have landed.
  ui_->hold();
  server_->push_text("[SVR_LOG] first");
  std::this_thread::sleep_for(100ms);
  std::promise<void> blocking, go_on;
  boost::asio::post(runtime_.executor(), [&] {
    blocking.set_value();
    go_on.get_future().wait();
  });
  blocking.get_future().wait();
  server_->push_ping("p");
  server_->reset_events();
  std::this_thread::sleep_for(200ms);
  go_on.set_value();
  ui_->release();
  std::this_thread::sleep_for(200ms);
  finish();
  EXPECT_EQ(ui_->events().size(), 1u);
  std::istringstream lines(err_);
  std::vector<std::string> err_lines;
  for (std::string line; std::getline(lines, line);) err_lines.push_back(line);
  ASSERT_EQ(err_lines.size(), 2u) << err_;
  EXPECT_EQ(err_lines[0].rfind("Failed to send pong: ", 0), 0u) << err_;
  EXPECT_EQ(err_lines[1].rfind("WebSocket error: ", 0), 0u) << err_;
}

// A failed outgoing send prints its own line only; the incoming side it stops says nothing.
TEST_F(EventSocketTest, FailedSendPrintsOnlyItsOwnLine) {
  start_service();
  connect_to_service();
  std::optional<MessageSender> sender;
  boost::asio::co_spawn(runtime_.executor(), [&]() -> host::Task<void> {
    sender = co_await registry_.sender(std::string(kEventClientName));
  }(), boost::asio::use_future).get();
  ASSERT_TRUE(sender);
  ASSERT_TRUE(sender->send({korvo::net::WsMessage::Kind::ping, std::string(200, 'x'), std::nullopt, std::nullopt}));
  ASSERT_TRUE(pump_ended());
  finish();
  EXPECT_EQ(err_, "Failed to send message: control frame payload longer than 125 bytes\n");
}

TEST_F(EventSocketTest, RefusedEmitCostsOneMessageOnly) {
  start_service();
  ui_->refuse("progress");
  connect_to_service();
  server_->push_text(R"({"processId":"p"})");
  server_->push_text("[SVR_LOG] [INFO] still here");
  ASSERT_TRUE(ui_->wait_for_events(1));
  finish();
  EXPECT_EQ(ui_->events()[0].name, "server-log");
  EXPECT_EQ(err_, "Error handling message: Failed to emit progress event: refused by the test\n");
}

TEST_F(EventSocketTest, OutgoingChannelSendsAndItsEndStopsThePump) {
  start_service();
  connect_to_service();
  auto run = [&](host::Task<void> t) { boost::asio::co_spawn(runtime_.executor(), std::move(t), boost::asio::use_future).get(); };
  std::optional<MessageSender> sender;
  run([&]() -> host::Task<void> { sender = co_await registry_.sender(std::string(kEventClientName)); }());
  ASSERT_TRUE(sender);
  ASSERT_TRUE(sender->send({korvo::net::WsMessage::Kind::text, "hello", std::nullopt, std::nullopt}));
  ASSERT_TRUE(server_->wait_until([&] { return !server_->received_frames().empty(); }));
  EXPECT_EQ(server_->received_frames()[0].payload, "hello");

  // Replacing the entry drops the last sender of the pump's channel.
  sender.reset();
  auto other = Channel::make(runtime_.executor());
  run(registry_.insert(std::string(kEventClientName), other.sender));
  ASSERT_TRUE(pump_ended());
  finish();
  EXPECT_NE(out_.find("Message channel closed\n"), std::string::npos) << out_;
}

}  // namespace
}  // namespace stowline
