// The demo service behind the real server, and the standalone program.

#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/server.h"
#include "service/demo_service.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;
using tcp = asio::ip::tcp;

// mkdtemp replaces the XXXXXX in place, so the pattern is passed as writable data and holds the
// name of the created directory afterwards.
std::filesystem::path temp_home() {
  std::string pattern = (std::filesystem::temp_directory_path() / "demo-home-XXXXXX").string();
  return mkdtemp(pattern.data());
}

// No read in these tests may wait for ever.
void limit_reads(tcp::socket& socket) {
  // With a five-second limit, a read that gets nothing fails with an error instead of blocking the
  // test run.
  timeval limit{5, 0};
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

struct HttpAnswer {
  int status;
  std::string content_type;
  json body;
};

// Opens one new HTTP/1.1 connection per call, and prepare_payload sets the content length. An
// empty answer body becomes JSON null; a body that is not JSON throws.
HttpAnswer http_call(std::uint16_t port, http::verb verb, const std::string& target,
                     const std::string& body = "") {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  limit_reads(socket);
  http::request<http::string_body> req(verb, target, 11);
  req.set(http::field::host, "127.0.0.1");
  if (!body.empty()) {
    req.set(http::field::content_type, "application/json");
    req.body() = body;
  }
  req.prepare_payload();
  http::write(socket, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(socket, buffer, res);
  return {static_cast<int>(res.result_int()), std::string(res[http::field::content_type]),
          res.body().empty() ? json() : json::parse(res.body())};
}

class ServedDemo : public ::testing::Test {
 protected:
  // The server makes a data directory under the temporary home, and the service uses it. After
  // attach, the demo's routes answer on the server's port.
  void SetUp() override {
    home_ = temp_home();
    sim::Options options;
    options.home = home_;
    auto started = sim::Server::start(std::move(options));
    ASSERT_TRUE(started.ok()) << started.error();
    server_ = std::move(started).value();
    demo_ = std::make_unique<sim::DemoService>(server_->data_dir().string(),
                                               sim::DemoOptions{std::chrono::milliseconds(1), 4});
    demo_->attach(*server_);
  }
  void TearDown() override {
    // Stops the server before the service and the server are released; the home directory is
    // removed last.
    if (server_) server_->stop();
    demo_.reset();
    server_.reset();
    std::filesystem::remove_all(home_);
  }

  std::filesystem::path home_;
  std::unique_ptr<sim::Server> server_;
  std::unique_ptr<sim::DemoService> demo_;
};

TEST_F(ServedDemo, AnswersOverHttpAndStreamsInstallProgressOnEvents) {
  const HttpAnswer status = http_call(server_->port(), http::verb::get, "/api/v1/sdk-install-status");
  EXPECT_EQ(status.status, 200);
  EXPECT_EQ(status.content_type, "application/json");
  EXPECT_TRUE(status.body["result"].is_array());

  asio::io_context io;
  beast::websocket::stream<tcp::socket> ws(io);
  ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), server_->port()});
  limit_reads(ws.next_layer());
  const std::string url = server_->events_url();
  // The handshake target is the path part of the events URL, from "/events" on.
  ws.handshake("127.0.0.1", url.substr(url.find("/events")));
  // Waiting until the server counts the client means the install's frames are pushed after the
  // subscription, not before it.
  ASSERT_TRUE(server_->wait_until([&] { return server_->events_clients() == 1; }));

  const HttpAnswer installed = http_call(server_->port(), http::verb::post, "/api/v1/sdk-install",
                                         R"({"label":"10.0 Korvo","version":"10.0"})");
  EXPECT_EQ(installed.status, 200);
  EXPECT_EQ(installed.body["message"], "Korvo SDK 10.0 installation completed");

  // Frames in push order: a log line, progress 0 to 100, a log line.
  std::vector<int> progress;
  // Reads seven frames: two log lines, which start with "[SVR_LOG]" and are skipped, and five
  // progress frames.
  for (int i = 0; i < 7; ++i) {
    beast::flat_buffer frame;
    ws.read(frame);
    const std::string text = beast::buffers_to_string(frame.data());
    if (text.rfind("[SVR_LOG]", 0) == 0) continue;
    const json j = json::parse(text);
    EXPECT_EQ(j["processId"], "10.0 Korvo");
    progress.push_back(j["payload"]["progress"]);
  }
  EXPECT_EQ(progress, (std::vector<int>{0, 25, 50, 75, 100}));
}

TEST_F(ServedDemo, RepositoriesPointAtTheServerItself) {
  const json urls = http_call(server_->port(), http::verb::get, "/api/v1/sdk-repository-infos").body["result"];
  const std::string prefix = "http://127.0.0.1:" + std::to_string(server_->port()) + "/packages/";
  ASSERT_EQ(urls.size(), 2u);
  for (const json& url : urls) {
    const std::string text = url;
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    // A HEAD request on the path of each URL shows that the server itself serves what the
    // repositories point at.
    EXPECT_EQ(http_call(server_->port(), http::verb::head, text.substr(text.find("/packages/"))).status, 200);
  }
}

// ---- the program -------------------------------------------------------------

std::filesystem::path program() {
  // Looks next to the test binary, found through the Linux /proc/self/exe link.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sdk-service-sim";
}

struct Child {
  pid_t pid;
  FILE* out;
};

// The child's stdout goes into the pipe so the parent can read the port line, and a failed execv
// makes the child exit with 127. The parent closes the write end, so reads see end of file once
// the child is gone.
Child spawn(const std::vector<std::string>& args) {
  int pipe_fds[2];
  // Returns pid -1 and a null stream when no pipe can be made.
  if (pipe(pipe_fds) != 0) return {-1, nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    std::vector<char*> argv;
    const std::string path = program().string();
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  return {pid, fdopen(pipe_fds[0], "r")};
}

int exit_code(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // Gives -1 for a child that did not exit normally, such as one ended by the signal, so exit code
  // 0 after SIGTERM shows the program handled the signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, PrintsItsPortServesAndStopsOnSigterm) {
  if (!std::filesystem::exists(program())) GTEST_SKIP() << "sdk-service-sim is not built";
  const std::filesystem::path home = temp_home();
  // A generation that answers minutes late, as the programs wait up to ten.
  Child child = spawn({"--home", home.string(), "--generation-delay", "600000"});
  ASSERT_GT(child.pid, 0);
  char line[32] = {};
  // The first line the program prints is its port number.
  ASSERT_NE(fgets(line, sizeof line, child.out), nullptr);
  const int port = std::stoi(line);

  // The home's path config names the data directory under "url", and the server/conn.json there
  // must carry the same port.
  std::ifstream path_config(home / ".korvo.path.config");
  const json data_dir = json::parse(path_config)["url"];
  std::ifstream conn(std::filesystem::path(data_dir.get<std::string>()) / "server" / "conn.json");
  EXPECT_EQ(json::parse(conn)["port"], port);

  const HttpAnswer profiles = http_call(static_cast<std::uint16_t>(port), http::verb::get, "/api/v1/getProfiles");
  EXPECT_EQ(profiles.body["data"]["activeProfile"], "demo-korvo");

  kill(child.pid, SIGTERM);
  EXPECT_EQ(exit_code(child.pid), 0);
  fclose(child.out);
  std::filesystem::remove_all(home);
}

TEST(Program, RefusesArgumentsItDoesNotKnow) {
  if (!std::filesystem::exists(program())) GTEST_SKIP() << "sdk-service-sim is not built";
  // Each case must end with exit code 2: no arguments, `--home` without a value, a port above
  // 65535, a generation delay above 600000 or below zero, and an unknown option.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--home"}, {"--home", "/tmp", "--port", "70000"},
        {"--home", "/tmp", "--generation-delay", "600001"}, {"--home", "/tmp", "--generation-delay", "-1"},
        {"--home", "/tmp", "--verbose", "1"}}) {
    Child child = spawn(args);
    EXPECT_EQ(exit_code(child.pid), 2) << args.size() << " arguments";
    fclose(child.out);
  }
}

}  // namespace
