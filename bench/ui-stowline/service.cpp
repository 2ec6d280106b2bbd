// The demo SDK service holding a large installation, for the page benchmark:
//   bench_ui_stowline_service --home DIR [--packages N] [--extension-packages M] [--demo]
// Answers like the demo service, except that the installed-package list holds N
// packages (2,000 by default) in 10 categories and the extension package list M
// packages (500 by default): every fifth one a root that depends on the four after
// it. With --demo it answers with the demo data alone (the reference the large
// installation is held against). Prints its port on the first line and ends at the
// end of its input.
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/server.h"
#include "service/demo_service.h"

namespace {

nlohmann::json installed_packages(int count) {
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    rows.push_back({{"DevGroup", "Bench Group " + std::to_string(i % 10)},
                    {"Package", "bench-package-" + std::to_string(i)},
                    {"Version", "1." + std::to_string(i % 7) + "." + std::to_string(i)}});
  }
  return {{"result", rows}};
}

nlohmann::json extension_packages(int count) {
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    const bool root = i % 5 == 0;
    std::string depends;
    for (int d = i + 1; root && d < i + 5 && d < count; ++d) {
      depends += (depends.empty() ? "" : ", ") + ("bench-ext-" + std::to_string(d)) + "[>=1.0]";
    }
    rows.push_back({{"packageName", "bench-ext-" + std::to_string(i)},
                    {"version", "1.0." + std::to_string(i)},
                    {"description", "Bench extension package " + std::to_string(i)},
                    {"extensionServer", "tv-extensions"},
                    {"extensionName", "TV Extensions"},
                    {"installed", i % 3 == 0},
                    {"baseURL", "http://127.0.0.1/packages/extensions/"},
                    {"fileName", "bench-ext-" + std::to_string(i) + ".zip"},
                    {"size", "1 MB"},
                    {"license", "Korvo SDK License Agreement"},
                    {"label", "Bench Extension " + std::to_string(i)},
                    {"depends", depends.empty() ? nlohmann::json(nullptr) : nlohmann::json(depends)},
                    {"attribute", root ? nlohmann::json("root") : nlohmann::json(nullptr)},
                    {"path", nullptr}});
  }
  return {{"result", rows}};
}

}  // namespace

int main(int argc, char** argv) {
  std::string home;
  int packages = 2000;
  int extension = 500;
  bool demo_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--demo") demo_only = true;
    else if (i + 1 == argc) break;
    else if (arg == "--home") home = argv[++i];
    else if (arg == "--packages") packages = std::stoi(argv[++i]);
    else if (arg == "--extension-packages") extension = std::stoi(argv[++i]);
  }
  if (home.empty()) {
    std::cerr << "usage: bench_ui_stowline_service --home DIR [--packages N] [--extension-packages M] [--demo]"
              << std::endl;
    return 2;
  }
  sim::Options options;
  options.home = home;
  auto started = sim::Server::start(options);
  if (!started) {
    std::cerr << started.error() << std::endl;
    return 1;
  }
  sim::Server& server = *started.value();
  sim::DemoService demo(server.data_dir().string());
  demo.attach(server);
  if (!demo_only) {
    server.script("GET", "/api/v1/installed-pkg-list",
                  sim::Script::answer(sim::Reply::json(installed_packages(packages))));
    server.script("GET", "/api/v1/installed-other-pkg-list",
                  sim::Script::answer(sim::Reply::json({{"result", nlohmann::json::array()}})));
    server.script("GET", "/api/v1/extension-sdk/packages",
                  sim::Script::answer(sim::Reply::json(extension_packages(extension))));
  }
  std::cout << server.port() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  server.stop();
  return 0;
}
