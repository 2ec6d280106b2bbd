// Event relay benchmarks, run under a display (xvfb-run -a build/bench/relay/bench_relay):
//   BM_RelayRate         frames pushed by the service as fast as it can, relayed by the
//                        event client as "progress" into one page listener
//   BM_BarePageRate      the same frames into a page that holds its own WebSocket
//   BM_RelayLatency      frames 1 ms apart: median time from push to the page listener
//   BM_BarePageLatency   the same over the page's own WebSocket
// The page checks that every frame arrived, in order; a run that loses or reorders one
// fails. For latency the listener reports each arrival at once through an IPC call, and
// the time from push to that report is taken on one clock here: the figure includes the
// report's own way back, the same for both paths.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

#include "bench_relay_assets.h"
#include "core/server.h"
#include "frames.h"
#include "host/app.h"
#include "event_relay.h"

namespace {

using namespace std::chrono_literals;

constexpr int kBurstFrames = 20000;
constexpr int kPacedFrames = 500;

struct Report {
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false, armed = false, done = false, ok = false;
  std::vector<std::chrono::steady_clock::time_point> acked;  // by sequence number

  template <typename F>
  void set(F f) {
    {
      std::lock_guard lock(mu);
      f();
    }
    cv.notify_all();
  }
  bool wait(bool Report::*flag, std::chrono::seconds limit) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, limit, [&] { return this->*flag; });
  }
} report;

std::optional<host::AppHandle> app;
std::unique_ptr<sim::Server> relay_service;  // the event client connects here
std::unique_ptr<sim::Server> bare_service;   // the page connects here itself

bool dispatch(host::Invocation& inv) {
  if (inv.command() == "bench_ready") {
    report.set([] { report.ready = true; });
  } else if (inv.command() == "bench_armed") {
    report.set([] { report.armed = true; });
  } else if (inv.command() == "bench_done") {
    report.set([&] {
      report.done = true;
      report.ok = inv.args().value("ok", false);
    });
  } else if (inv.command() == "bench_ack") {
    auto now = std::chrono::steady_clock::now();
    std::size_t seq = inv.args().value("seq", std::size_t(0));
    std::lock_guard lock(report.mu);
    if (seq < report.acked.size()) report.acked[seq] = now;
  } else {
    return false;
  }
  inv.resolve(nullptr);
  return true;
}

// Pushes `n` frames through `service`, `spacing` apart, into a page armed for them.
void run_frames(benchmark::State& state, sim::Server& service, std::string page_url, int n,
                std::chrono::microseconds spacing) {
  const bool timed = spacing.count() > 0;
  std::vector<double> latencies_ms;
  double seconds = 0;
  for (auto _ : state) {
    report.set([&] {
      report.armed = report.done = false;
      report.acked.assign(timed ? n : 0, {});
    });
    (void)app->emit("bench-arm", {{"n", n}, {"url", page_url}, {"ack", timed}});
    if (!report.wait(&Report::armed, 30s)) return state.SkipWithError("the page did not arm");
    std::vector<std::chrono::steady_clock::time_point> pushed(n);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      if (timed) std::this_thread::sleep_until(t0 + i * spacing);
      pushed[i] = std::chrono::steady_clock::now();
      service.push_text(bench::progress_frame(i));
    }
    if (!report.wait(&Report::done, 60s)) return state.SkipWithError("frames were lost");
    if (!report.ok) return state.SkipWithError("frames arrived out of order");
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    seconds += s;
    if (timed) {
      std::this_thread::sleep_for(50ms);  // the last reports are on their way
      std::lock_guard lock(report.mu);
      for (int i = 0; i < n; ++i) {
        latencies_ms.push_back(std::chrono::duration<double, std::milli>(report.acked[i] - pushed[i]).count());
      }
    }
  }
  state.counters["frames_per_s"] = double(n) * double(state.iterations()) / seconds;
  if (timed) {
    std::sort(latencies_ms.begin(), latencies_ms.end());
    state.counters["median_latency_ms"] = latencies_ms[latencies_ms.size() / 2];
  }
}

void BM_RelayRate(benchmark::State& state) { run_frames(state, *relay_service, "", kBurstFrames, 0us); }
void BM_BarePageRate(benchmark::State& state) {
  run_frames(state, *bare_service, bare_service->events_url(), kBurstFrames, 0us);
}
void BM_RelayLatency(benchmark::State& state) { run_frames(state, *relay_service, "", kPacedFrames, 1000us); }
void BM_BarePageLatency(benchmark::State& state) {
  run_frames(state, *bare_service, bare_service->events_url(), kPacedFrames, 1000us);
}
BENCHMARK(BM_RelayRate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BarePageRate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RelayLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BarePageLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

host::Context bench_context() {
  host::Context ctx;
  ctx.identifier = "org.korvo.relay-bench";
  ctx.product_name = "relay-bench";
  host::WindowSettings main;
  main.width = 400;
  main.height = 300;
  ctx.windows.push_back(main);
  ctx.assets = std::make_shared<host::AssetSet>(bench_relay_assets());
  return ctx;
}

std::unique_ptr<sim::Server> start_service(const std::filesystem::path& home) {
  sim::Options o;
  o.home = home;
  auto s = sim::Server::start(std::move(o));
  if (!s) {
    std::cerr << "the simulated service did not start: " << s.error() << std::endl;
    std::exit(1);
  }
  return std::move(s).value();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto home = std::filesystem::temp_directory_path() / ("relay-bench-" + std::to_string(::getpid()));
  relay_service = start_service(home / "relay");
  bare_service = start_service(home / "bare");
  int code = host::Builder()
                 .args(argc, argv)
                 .invoke_handler(dispatch)
                 .setup([](host::App& a) -> korvo::Result<void> {
                   app = a.handle();
                   stowline::ConnectionRegistry registry{stowline::UiHandle(*app)};
                   a.manage(registry);  // as start-up does: the table lives as long as the program
                   stowline::ConnConfig conn{relay_service->port(), relay_service->token(), 1, "now"};
                   a.runtime().spawn(stowline::run_event_socket(
                       registry, [conn] { return korvo::Result<stowline::ConnConfig>(conn); }));
                   std::thread([] {
                     bool ready = report.wait(&Report::ready, 30s) &&
                                  relay_service->wait_until([] { return relay_service->events_clients() == 1; });
                     if (!ready) {
                       std::cerr << "the benchmark page or the event client did not start" << std::endl;
                       app->exit(1);
                       return;
                     }
                     benchmark::RunSpecifiedBenchmarks();
                     benchmark::Shutdown();
                     app->exit(0);
                   }).detach();
                   return {};
                 })
                 .run(bench_context());
  relay_service.reset();
  bare_service.reset();
  std::filesystem::remove_all(home);
  return code;
}
