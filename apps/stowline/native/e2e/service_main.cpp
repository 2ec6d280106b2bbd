// The SDK service as stowline's end-to-end tests drive it: the scriptable simulated
// service, told what to do one line at a time on standard input.
//   stowline_e2e_service --home DIR
// Prints its port on the first line, then answers:
//   text <frame>   pushes <frame> as a text frame to every event client
//   clients        prints the number of open event connections
//   upgrades       prints how many "/events" requests were made
// and ends at the end of its input.
#include <iostream>
#include <string>

#include "core/server.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--home") {
    std::cerr << "usage: stowline_e2e_service --home DIR" << std::endl;
    return 2;
  }
  sim::Options options;
  options.home = argv[2];
  auto server = sim::Server::start(options);
  if (!server) {
    std::cerr << server.error() << std::endl;
    return 1;
  }
  sim::Server& s = *server.value();
  std::cout << s.port() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    if (line.rfind("text ", 0) == 0) {
      s.push_text(line.substr(5));
    } else if (line == "clients") {
      std::cout << s.events_clients() << std::endl;
    } else if (line == "upgrades") {
      std::size_t n = 0;
      for (const auto& r : s.requests()) n += r.path() == "/events";
      std::cout << n << std::endl;
    }
  }
  return 0;
}
