// Memory of the real stowline under a long event stream, run on a display:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/relay/bench_relay_soak
//
//   BM_RelaySoak   the simulated service pushes progress frames to stowline's event
//                  client, 10,000 at a time; a listener of "progress" in window main
//                  counts them and checks their order. Once every frame of a round has
//                  reached the page and the program has been idle for a moment, the
//                  driver reads the program's PSS from /proc/<pid>/smaps_rollup.
//
// Counters (MB): pss_10k and pss_300k, the program's PSS after 10,000 and after 300,000
// frames, and their difference growth; anon_growth is the same difference for its
// anonymous memory alone, which other processes sharing its libraries cannot move.
// A lost or reordered frame fails the run. With --max_anon_growth_mb=N (the test run
// gives 5) the program also ends with 1 when anon_growth is above N.
//
// The program runs as it ships, started by WebKitWebDriver (which alone reaches into
// its page, through --automation) in a temporary home folder that nss_wrapper names as
// the home directory, against a simulated service on the loopback interface in this
// process.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "core/server.h"
#include "frames.h"
#include "korvo/net/http.h"
#include "profile.h"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr int kRound = 10000;
constexpr int kEarly = 10000, kLate = 300000;
constexpr auto kRoundLimit = 60s;  // for one round to reach the page
constexpr auto kSettle = 1s;       // idle time before memory is read

// A W3C WebDriver session with WebKitWebDriver, driving one stowline.
class Driver {
 public:
  Driver(const bench::Profile& profile, std::uint16_t port) : base_("http://127.0.0.1:" + std::to_string(port)) {
    std::vector<std::string> env = profile.environment(0);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string port_arg = "--port=" + std::to_string(port);
    char* argv[] = {const_cast<char*>(SOAK_DRIVER), port_arg.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, SOAK_DRIVER, &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) throw std::runtime_error("cannot start " SOAK_DRIVER);
    if (auto session = open_session()) {
      session_ = "/session/" + *session;
      return;
    }
    stop_driver();
    throw std::runtime_error("WebKitWebDriver did not open a session");
  }

  ~Driver() {
    (void)call(korvo::net::Method::del, session_, std::nullopt);
    stop_driver();
  }

  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  pid_t pid() const { return pid_; }

  // Runs `script` in the page; its value, or nothing when the call failed.
  std::optional<json> run(const std::string& script) {
    return call(korvo::net::Method::post, session_ + "/execute/sync", json{{"script", script}, {"args", json::array()}});
  }

  // Runs `script`, which ends by calling done(value), and waits for that value.
  std::optional<json> run_async(const std::string& script) {
    return call(korvo::net::Method::post, session_ + "/execute/async",
                json{{"script", "const done = arguments[arguments.length - 1];\n" + script}, {"args", json::array()}});
  }

  // Polls `script` until it returns true.
  bool wait_for(const std::string& script, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (auto v = run(script); v && *v == true) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  static asio::awaitable<std::optional<json>> exchange(korvo::net::HttpRequest request) {
    korvo::net::HttpClient client;
    auto response = co_await client.send(std::move(request));
    if (!response || !response->is_success()) co_return std::nullopt;
    auto body = co_await response->json();
    if (!body || !body->is_object()) co_return std::nullopt;
    co_return body->value("value", json());
  }

  // The id of a new session that runs the program, once the driver answers.
  std::optional<std::string> open_session() {
    const auto limit = Clock::now() + 20s;
    while (!call(korvo::net::Method::get, "/status", std::nullopt)) {
      if (Clock::now() > limit) return std::nullopt;
      std::this_thread::sleep_for(100ms);
    }
    json caps = {{"capabilities",
                  {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", SOAK_STOWLINE}, {"args", {"--automation"}}}}}}}}};
    auto session = call(korvo::net::Method::post, "/session", caps);
    if (!session || !session->contains("sessionId") || !(*session)["sessionId"].is_string()) return std::nullopt;
    return (*session)["sessionId"].get<std::string>();
  }

  void stop_driver() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

  std::optional<json> call(korvo::net::Method method, const std::string& path, std::optional<json> body) {
    asio::io_context io;
    korvo::net::HttpRequest request{.method = method, .url = base_ + path, .body = std::move(body), .timeout = 60s};
    auto answer = asio::co_spawn(io, exchange(std::move(request)), asio::use_future);
    io.run();
    return answer.get();
  }

  std::string base_;
  std::string session_;
  pid_t pid_ = 0;
};

std::uint16_t free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// The process that `parent` started from `exe`.
std::optional<pid_t> child_running(pid_t parent, const fs::path& exe) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path() / "exe", ec) != exe || ec) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state;
    pid_t ppid = 0;
    stat >> pid >> name >> state >> ppid;
    if (ppid == parent) return std::stoi(pid);
  }
  return std::nullopt;
}

// The named total of /proc/<pid>/smaps_rollup, in MB.
double rollup_mb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key + ":")) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  }
  return 0;
}

// Counts "progress" payloads whose process_id is their sequence number.
constexpr const char* kListen = R"(
  window.soak = { n: 0, bad: 0 };
  window.__HOST_INTERNALS__.listen('progress', (e) => {
    if (Number(e.payload.process_id) !== window.soak.n) window.soak.bad++;
    window.soak.n++;
  }).then(() => done(true), () => done(false));)";

struct Run {
  sim::Server* service = nullptr;
  Driver* driver = nullptr;
  pid_t program = 0;
  std::optional<double> anon_growth;  // once a run has completed
} run;

void BM_RelaySoak(benchmark::State& state) {
  for (auto _ : state) {
    if (auto added = run.driver->run_async(kListen); !added || *added != true)
      return state.SkipWithError("the listener could not be added");
    int sent = 0;
    double pss_early = 0, anon_early = 0;
    const auto start = Clock::now();
    while (sent < kLate) {
      for (int i = 0; i < kRound; ++i) run.service->push_text(bench::progress_frame(sent++));
      if (!run.driver->wait_for("return window.soak.n >= " + std::to_string(sent), kRoundLimit))
        return state.SkipWithError("frames were lost");
      if (sent == kEarly) {
        std::this_thread::sleep_for(kSettle);
        pss_early = rollup_mb(run.program, "Pss");
        anon_early = rollup_mb(run.program, "Pss_Anon");
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    auto check = run.driver->run("return window.soak.bad === 0 && window.soak.n === " + std::to_string(kLate));
    if (!check || *check != true) return state.SkipWithError("frames arrived out of order or twice");
    std::this_thread::sleep_for(kSettle);
    const double pss_late = rollup_mb(run.program, "Pss");
    run.anon_growth = rollup_mb(run.program, "Pss_Anon") - anon_early;
    state.counters["pss_10k"] = pss_early;
    state.counters["pss_300k"] = pss_late;
    state.counters["growth"] = pss_late - pss_early;
    state.counters["anon_growth"] = *run.anon_growth;
  }
}
BENCHMARK(BM_RelaySoak)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// Takes --max_anon_growth_mb=N out of the arguments.
std::optional<double> growth_limit(int& argc, char** argv) {
  constexpr std::string_view kFlag = "--max_anon_growth_mb=";
  std::optional<double> limit;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with(kFlag)) limit = std::stod(std::string(arg.substr(kFlag.size())));
    else argv[kept++] = argv[i];
  }
  argc = kept;
  return limit;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<double> limit = growth_limit(argc, argv);
  benchmark::Initialize(&argc, argv);
  try {
    bench::Profile profile("relay-soak");
    sim::Options options;
    options.home = profile.dir();
    auto service = sim::Server::start(std::move(options));
    if (!service) throw std::runtime_error("the simulated service did not start: " + service.error());
    Driver driver(profile, free_port());
    if (!driver.wait_for("return document.readyState === 'complete' && !!window.__HOST_INTERNALS__", 30s))
      throw std::runtime_error("window main did not load its page");
    if (!(*service)->wait_until([&] { return (*service)->events_clients() == 1; }, 10s))
      throw std::runtime_error("the event client did not connect");
    auto program = child_running(driver.pid(), SOAK_STOWLINE);
    if (!program) throw std::runtime_error("the program's process was not found");
    run = Run{service->get(), &driver, *program, std::nullopt};
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!run.anon_growth) return 1;
    if (limit && *run.anon_growth > *limit) {
      std::cerr << "bench_relay_soak: the program's anonymous memory grew by " << *run.anon_growth
                << " MB between 10,000 and 300,000 frames (at most " << *limit << " MB expected)" << std::endl;
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "bench_relay_soak: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
