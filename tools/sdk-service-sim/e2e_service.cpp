// The SDK service as the programs' end-to-end tests drive it: the scriptable simulated
// service, told what to do one line at a time on standard input.
//   sdk_sim_e2e_service [--demo] [--port N] [--generation-delay MS] --home DIR
// With --demo the demo data answers the HTTP requests; --generation-delay is how long
// its two certificate generation requests take. With --port it listens on N when N
// is free, else on any port. Prints its port on the first line, then answers:
//   text <frame>   pushes <frame> as a text frame to every event client
//   ping <data>    pushes a Ping with <data> to every event client
//   clients        prints the number of open event connections
//   upgrades       prints how many "/events" requests were made
//   closes         prints how many Close frames the event clients sent
//   pongs          prints how many Pong frames the event clients sent
//   requests <method> <path>
//                  prints how many <method> requests were made to <path> (such as
//                  POST /api/v1/extension-sdk), query left out; a "*" in <path> stands
//                  for any text (PUT /api/v1/extension-sdk/*/activate)
//   body <method> <path>
//                  prints the body of the last <method> request to <path> (a "*"
//                  as above) as one line of compact JSON ("null" when there was
//                  none or it is no JSON)
//   fail <method> <path> <status>
//                  answers <method> <path> (such as POST /api/v1/sdk-install; a "*"
//                  as above) with <status> and a JSON error from now on
//   hold <method> <path>
//                  never answers <method> <path> (a "*" as above) from now on (the
//                  request stays open)
//   clear          drops every "fail" and "hold"
// and ends at the end of its input.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/server.h"
#include "service/demo_service.h"

namespace {

// The "<method> <path>" a line names next, read from its `words`; a "*" in the path
// stands for any text.
struct Target {
  std::string method, path;

  bool matches(const sim::Request& r) const { return r.method == method && sim::path_matches(path, r.path()); }
};

Target target(std::istream& words) {
  Target t;
  words >> t.method >> t.path;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  bool demo = false;
  std::string home;
  std::uint16_t port = 0;
  sim::DemoOptions demo_options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--demo") {
      demo = true;
    } else if (arg == "--home" && i + 1 < argc) {
      home = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      port = static_cast<std::uint16_t>(std::stoul(argv[++i]));
    } else if (arg == "--generation-delay" && i + 1 < argc) {
      demo_options.generation_delay = std::chrono::milliseconds(std::stoul(argv[++i]));
    } else {
      home.clear();
      break;
    }
  }
  if (home.empty()) {
    std::cerr << "usage: sdk_sim_e2e_service [--demo] [--port N] [--generation-delay MS] --home DIR" << std::endl;
    return 2;
  }
  sim::Options options;
  options.home = home;
  options.port = port;
  auto server = sim::Server::start(options);
  if (!server && port != 0) {
    options.port = 0;
    server = sim::Server::start(options);
  }
  if (!server) {
    std::cerr << server.error() << std::endl;
    return 1;
  }
  sim::Server& s = *server.value();
  std::unique_ptr<sim::DemoService> service;
  if (demo) {
    service = std::make_unique<sim::DemoService>(s.data_dir().string(), demo_options);
    service->attach(s);
  }
  auto frames = [&s](sim::ReceivedFrame::Kind kind) {
    std::size_t n = 0;
    for (const auto& f : s.received_frames()) n += f.kind == kind;
    return n;
  };
  std::cout << s.port() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (line.rfind("text ", 0) == 0) {
      s.push_text(line.substr(5));
    } else if (line.rfind("ping ", 0) == 0) {
      s.push_ping(line.substr(5));
    } else if (line == "clients") {
      std::cout << s.events_clients() << std::endl;
    } else if (line == "upgrades") {
      std::size_t n = 0;
      for (const auto& r : s.requests()) n += r.path() == "/events";
      std::cout << n << std::endl;
    } else if (line == "closes") {
      std::cout << frames(sim::ReceivedFrame::Kind::close) << std::endl;
    } else if (line == "pongs") {
      std::cout << frames(sim::ReceivedFrame::Kind::pong) << std::endl;
    } else if (line.rfind("requests ", 0) == 0) {
      const Target t = target(words);
      std::size_t n = 0;
      for (const auto& r : s.requests()) n += t.matches(r);
      std::cout << n << std::endl;
    } else if (line.rfind("body ", 0) == 0) {
      const Target t = target(words);
      nlohmann::json body;
      for (const auto& r : s.requests()) {
        if (t.matches(r)) body = r.json().value_or(nullptr);
      }
      std::cout << body.dump() << std::endl;
    } else if (line.rfind("fail ", 0) == 0) {
      const Target t = target(words);
      int status = 500;
      words >> status;
      s.script(t.method, t.path,
               sim::Script::answer(sim::Reply::json({{"status", "error"}, {"message", "scripted failure"}}, status)));
    } else if (line.rfind("hold ", 0) == 0) {
      const Target t = target(words);
      s.script(t.method, t.path, sim::Script::silent());
    } else if (line == "clear") {
      s.clear_scripts();
    }
  }
  s.stop();
  return 0;
}
