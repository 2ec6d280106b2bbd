// sdk-service-sim --home DIR [--port N] [--generation-delay MS]
//
// Runs the demo SDK service on 127.0.0.1 until SIGINT or SIGTERM: writes the path
// config and conn.json below DIR, then prints the port it listens on as one line.
// --generation-delay: how long the two certificate generation requests take to answer,
// up to ten minutes (600000), the longest the programs wait for them.

#include <pthread.h>
#include <signal.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/server.h"
#include "service/demo_service.h"

namespace {

constexpr std::string_view kUsage = "usage: sdk-service-sim --home DIR [--port N] [--generation-delay MS]";

struct Arguments {
  std::string home;
  std::uint16_t port = 0;
  std::uint32_t generation_delay_ms = 0;
};

constexpr std::uint32_t kMaxPort = 65535;
constexpr std::uint32_t kMaxGenerationDelayMs = 600000;

// A decimal number from 0 to `max`, digits only.
std::optional<std::uint32_t> parse_number(std::string_view text, std::uint32_t max) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > max) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<Arguments> parse_arguments(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string_view value = argv[++i];
    if (flag == "--home") {
      args.home = value;
    } else if (flag == "--port") {
      const auto port = parse_number(value, kMaxPort);
      if (!port) return std::nullopt;
      args.port = static_cast<std::uint16_t>(*port);
    } else if (flag == "--generation-delay") {
      const auto ms = parse_number(value, kMaxGenerationDelayMs);
      if (!ms) return std::nullopt;
      args.generation_delay_ms = *ms;
    } else {
      return std::nullopt;
    }
  }
  if (args.home.empty()) return std::nullopt;
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> args = parse_arguments(argc, argv);
  if (!args) {
    std::cerr << kUsage << '\n';
    return 2;
  }

  // Block the stop signals before any thread starts, so that every thread inherits
  // the mask and the main thread alone takes them with sigwait.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  sim::Options options;
  options.home = args->home;
  options.port = args->port;
  auto started = sim::Server::start(std::move(options));
  if (!started) {
    std::cerr << "sdk-service-sim: " << started.error() << '\n';
    return 1;
  }
  std::unique_ptr<sim::Server> server = std::move(started).value();
  sim::DemoOptions demo_options;
  demo_options.generation_delay = std::chrono::milliseconds(args->generation_delay_ms);
  sim::DemoService demo(server->data_dir().string(), demo_options);
  demo.attach(*server);

  std::cout << server->port() << std::endl;

  int received = 0;
  sigwait(&stop_signals, &received);
  server->stop();
  return 0;
}
