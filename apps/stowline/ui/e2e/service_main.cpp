// The demo SDK service as the front end's end-to-end tests drive it: the demo
// data and operations, plus lines on standard input.
//   stowline_ui_e2e_service --home DIR
// Listens on 12346, the port the page's policy lets it fetch from, when that is
// free (else on any port). Prints its port on the first line, then answers:
//   text <frame>              pushes <frame> as a text frame to every event client
//   fail <method> <path> <n>  answers <method> <path> (e.g. POST /api/v1/sdk-install)
//                             with status <n> and a JSON error body from now on
//   clear                     drops every "fail"
//   clients                   prints the number of open event connections
// and ends at the end of its input.
#include <iostream>
#include <sstream>
#include <string>

#include "core/server.h"
#include "service/demo_service.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--home") {
    std::cerr << "usage: stowline_ui_e2e_service --home DIR" << std::endl;
    return 2;
  }
  sim::Options options;
  options.home = argv[2];
  options.port = 12346;
  auto started = sim::Server::start(options);
  if (!started) {
    options.port = 0;
    started = sim::Server::start(options);
  }
  if (!started) {
    std::cerr << started.error() << std::endl;
    return 1;
  }
  sim::Server& server = *started.value();
  sim::DemoService demo(server.data_dir().string());
  demo.attach(server);
  std::cout << server.port() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "text") {
      server.push_text(line.substr(5));
    } else if (word == "fail") {
      std::string method, path;
      int status = 500;
      words >> method >> path >> status;
      server.script(method, path, sim::Script::answer(sim::Reply::json({{"status", "error"},
                                                                        {"message", "scripted failure"}},
                                                                       status)));
    } else if (word == "clear") {
      server.clear_scripts();
    } else if (word == "clients") {
      std::cout << server.events_clients() << std::endl;
    }
  }
  server.stop();
  return 0;
}
