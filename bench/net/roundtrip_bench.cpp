// Loopback round trip of GET + JSON parse against the simulated service.
//   BM_NewClientPerCall: what every command does (new client, new connection).
//   BM_ReusedConnection: the same request over one kept-alive Beast connection.
// The goal is a per-call cost under 1.5x the reused connection.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "core/server.h"
#include "korvo/net/http.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// The service's fixed answer. one_call only checks that its "packages" key comes back.
const nlohmann::json kReply = {
    {"packages", {{{"name", "platform-tools"}, {"version", "9.0.1"}, {"installed", true}},
                  {{"name", "emulator"}, {"version", "4.2.0"}, {"installed", false}}}}};

// One service for the whole run.
sim::Server& service() {
  // Started once, on first use, with a random temporary home. A start failure throws. The script
  // answers GET /api/v1/installed-pkg-list with kReply.
  static std::unique_ptr<sim::Server> server = [] {
    auto home = std::filesystem::temp_directory_path() / ("korvo-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(home);
    auto started = sim::Server::start({home, {}, 0, {}, 2, true});
    if (!started) throw std::runtime_error(started.error());
    started.value()->script("GET", "/api/v1/installed-pkg-list", sim::Script::answer(sim::Reply::json(kReply)));
    return std::move(started.value());
  }();
  return *server;
}

// Each call makes its own HttpClient, so every call pays for a new connection. ok is set only when
// both the response and its JSON arrive, and only then to whether "packages" is present.
asio::awaitable<void> one_call(std::string url, bool& ok) {
  korvo::net::HttpClient client;
  auto response = co_await client.get(url);
  if (!response) co_return;
  auto value = co_await response->json();
  ok = value && value->contains("packages");
}

void BM_NewClientPerCall(benchmark::State& state) {
  const std::string url = service().base_url() + "/installed-pkg-list";
  asio::io_context ioc;
  for (auto _ : state) {
    bool ok = false;
    asio::co_spawn(ioc, one_call(url, ok), asio::detached);
    // restart is needed because run() returns once the previous call's work is done and leaves the
    // context stopped. The coroutine writes ok before run() returns, so the local flag outlives
    // it.
    ioc.restart();
    ioc.run();
    if (!ok) state.SkipWithError("request failed");
  }
}
// Real time is used because most of the call is spent waiting on the socket.
BENCHMARK(BM_NewClientPerCall)->UseRealTime();

void BM_ReusedConnection(benchmark::State& state) {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  // One connection is opened for the whole run. The request is HTTP/1.1, which keeps the
  // connection alive by default. The same buffer is reused so bytes read past one response stay
  // there for the next read.
  stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), service().port()));
  beast::flat_buffer buffer;
  http::request<http::empty_body> req{http::verb::get, "/api/v1/installed-pkg-list", 11};
  req.set(http::field::host, "127.0.0.1:" + std::to_string(service().port()));
  req.set(http::field::accept, "*/*");
  for (auto _ : state) {
    http::write(stream, req);
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    auto value = nlohmann::json::parse(res.body());
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_ReusedConnection)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
