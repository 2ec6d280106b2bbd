// Peak memory while the programs refuse what they must not hold, on their own code paths:
//   build/bench/net/bench_net_bounds_memory [--max_growth_mb=N]
//
//   BM_RefuseHugeReplyAndFrameBurst
//     reply   sigilbox's `get_profiles` against a service that streams a 1 GiB reply
//             (1 MiB chunks); the command must fail with "Failed to parse response: ".
//     frames  stowline's event client (its pump, relaying into a recording sink) while
//             the service sends a burst of 16 frames of 16 MiB each, then one log line;
//             every big frame must be dropped and the log line relayed.
//
// Counters (MiB): idle, the process's resident memory once both programs' paths have
// run once with small answers; reply_peak and frames_peak, its peak resident memory
// (VmHWM, reset before each step through /proc/self/clear_refs) during each step; and
// reply_growth and frames_growth, each peak less idle. With --max_growth_mb=N (the test
// run gives 64) the program ends with 1 when a growth is above N or a step went wrong.
//
// The hostile service runs in a child process forked before anything else starts, so
// its own buffers are not counted.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

// stowline's headers by their own names, sigilbox's by their folder (both programs
// have a commands.h).
#include "sigilbox/native/commands.h"
#include "sigilbox/native/model/conn_settings.h"
#include "testing/recording_ui.h"
#include "event_relay.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr std::size_t kReplyBytes = std::size_t{1} << 30;
constexpr std::size_t kFrameBytes = std::size_t{16} << 20;
constexpr int kFrames = 16;
constexpr std::string_view kSmallReply = R"({"duidList":[]})";
constexpr std::string_view kLastFrame = "[SVR_LOG] [INFO] burst over";

// ---- the hostile service (child process) ----------------------------------------------

struct Burst {
  std::mutex mu;
  std::condition_variable cv;
  int requested = 0;
  bool over = false;
};

void serve_http(tcp::socket socket, beast::flat_buffer& buffer, const beast::http::request<beast::http::string_body>& req) {
  boost::system::error_code ec;
  if (req.target() == "/api/v1/getDuidList") {
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(kSmallReply.size()) + "\r\nConnection: close\r\n\r\n" + std::string(kSmallReply);
    asio::write(socket, asio::buffer(reply), ec);
    return;
  }
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  asio::write(socket, asio::buffer(head), ec);
  std::string chunk = "100000\r\n" + std::string(std::size_t{1} << 20, ' ') + "\r\n";
  for (std::size_t sent = 0; sent < kReplyBytes && !ec; sent += std::size_t{1} << 20)
    asio::write(socket, asio::buffer(chunk), ec);
  (void)buffer;
}

void serve_events(tcp::socket socket, const beast::http::request<beast::http::string_body>& req, Burst& burst) {
  beast::websocket::stream<tcp::socket> ws(std::move(socket));
  boost::system::error_code ec;
  ws.accept(req, ec);
  if (ec) return;
  const std::string frame(kFrameBytes, '[');
  int done = 0;
  for (;;) {
    std::unique_lock lock(burst.mu);
    burst.cv.wait(lock, [&] { return burst.over || burst.requested > done; });
    if (burst.over) return;
    ++done;
    lock.unlock();
    for (int i = 0; i < kFrames && !ec; ++i) ws.write(asio::buffer(frame), ec);
    if (!ec) ws.write(asio::buffer(std::string(kLastFrame)), ec);
    if (ec) return;
  }
}

[[noreturn]] void run_service(tcp::acceptor& acceptor, int control) {
  Burst burst;
  std::thread accepting([&] {
    for (;;) {
      tcp::socket socket(acceptor.get_executor());
      boost::system::error_code ec;
      acceptor.accept(socket, ec);
      if (ec) return;
      std::thread([&burst, socket = std::move(socket)]() mutable {
        beast::flat_buffer buffer;
        beast::http::request<beast::http::string_body> req;
        boost::system::error_code ec;
        beast::http::read(socket, buffer, req, ec);
        if (ec) return;
        if (beast::websocket::is_upgrade(req)) serve_events(std::move(socket), req, burst);
        else serve_http(std::move(socket), buffer, req);
      }).detach();
    }
  });
  accepting.detach();
  char byte;
  while (::read(control, &byte, 1) == 1) {
    std::lock_guard lock(burst.mu);
    ++burst.requested;
    burst.cv.notify_all();
  }
  ::_exit(0);  // the parent is gone
}

// ---- the measuring side -----------------------------------------------------------------

std::uint16_t g_port = 0;
int g_control = -1;
double g_max_growth_mb = -1;
bool g_failed = false;

// A field of /proc/self/status in MiB.
double status_mib(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field)) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return -1;
}

void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void write_discovery(const fs::path& home, std::uint16_t port) {
  const fs::path data = home / "data";
  fs::create_directories(data / "server");
  std::ofstream(home / ".korvo.path.config") << R"({"url": ")" << data.string() << R"("})";
  std::ofstream(data / "server" / "conn.json")
      << R"({"port": )" << port << R"(, "token": "t", "pid": 1, "startedAt": "now"})";
}

// Runs `op` on the runtime and waits for its result (co_spawn wants a default value).
template <class T>
asio::awaitable<std::optional<T>> wrapped(asio::awaitable<T> op) {
  co_return co_await std::move(op);
}
template <class T>
T run_on(host::Runtime& runtime, asio::awaitable<T> op) {
  return std::move(*asio::co_spawn(runtime.executor(), wrapped(std::move(op)), asio::use_future).get());
}

void fail(const std::string& why) {
  std::cerr << why << std::endl;
  g_failed = true;
}

void BM_RefuseHugeReplyAndFrameBurst(benchmark::State& state) {
  const fs::path home = fs::temp_directory_path() / ("korvo-bounds-" + std::to_string(::getpid()));
  write_discovery(home, g_port);
  sigilbox::set_profile_folder_lookup([h = home.string()] { return std::optional<std::string>(h); });
  sigilbox::load_conn_config();

  host::Runtime runtime(2);
  auto ui = std::make_shared<stowline::RecordingUi>();
  auto channel = stowline::Channel::make(runtime.executor());
  auto socket = run_on(runtime, korvo::net::WebSocketClient::connect(korvo::service::events_url(g_port, "t"), 5s));
  if (!socket) return fail("cannot open the event socket: " + socket.error());
  asio::co_spawn(runtime.executor(),
                 stowline::pump_event_socket(stowline::UiHandle(ui), std::move(socket).value(),
                                             std::move(channel.receiver)),
                 asio::detached);
  auto call = [&](sigilbox::CommandTask task) { return run_on(runtime, std::move(task)); };

  // Both paths once with small answers, so idle includes what they keep.
  if (auto small = call(sigilbox::get_duid_list()); !small || small->text() != kSmallReply)
    return fail("the small reply did not come through");

  for (auto _ : state) {
    const double idle = status_mib("VmRSS:");

    reset_peak();
    auto refused = call(sigilbox::get_profiles());
    const double reply_peak = status_mib("VmHWM:");
    if (refused || !refused.error().starts_with("Failed to parse response: "))
      fail("the 1 GiB reply was not refused: " + (refused ? std::string("answered") : refused.error()));

    reset_peak();
    const std::size_t before = ui->events().size();
    if (::write(g_control, "b", 1) != 1) return fail("cannot reach the service");
    if (!ui->wait_for_events(before + 1, 60s)) fail("the log line after the burst did not arrive");
    const double frames_peak = status_mib("VmHWM:");
    if (ui->events().size() != before + 1 || ui->events().back().payload != std::string(kLastFrame))
      fail("a big frame reached the windows");

    state.counters["idle"] = idle;
    state.counters["reply_peak"] = reply_peak;
    state.counters["frames_peak"] = frames_peak;
    state.counters["reply_growth"] = reply_peak - idle;
    state.counters["frames_growth"] = frames_peak - idle;
    if (g_max_growth_mb >= 0 && (reply_peak - idle > g_max_growth_mb || frames_peak - idle > g_max_growth_mb))
      fail("peak memory grew by more than " + std::to_string(g_max_growth_mb) + " MiB");
  }
  runtime.shutdown();
  fs::remove_all(home);
}
BENCHMARK(BM_RefuseHugeReplyAndFrameBurst)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--max_growth_mb=")) {
      g_max_growth_mb = std::stod(std::string(arg.substr(16)));
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      --i;
    }
  }
  // The service first, before this process starts any thread.
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  g_port = acceptor.local_endpoint().port();
  int control[2];
  if (::pipe(control) != 0) return 2;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(control[1]);
    run_service(acceptor, control[0]);
  }
  ::close(control[0]);
  acceptor.close();
  g_control = control[1];

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ::close(g_control);
  ::waitpid(child, nullptr, 0);
  return g_failed ? 1 : 0;
}
