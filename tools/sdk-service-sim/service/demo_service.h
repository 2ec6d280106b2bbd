#pragma once
// The demo SDK service: believable data and state behind every endpoint that
// stowline and sigilbox call, answered through the scriptable core.
//
//   auto server = sim::Server::start({.home = home}).value();   // (check the Result)
//   sim::DemoService demo(server->data_dir().string());
//   demo.attach(*server);
//   ...
//   server->stop();   // stop the server before the demo service goes away
//
// Reply shapes, kept the same across each family of endpoints:
//   - SDK, repository and certificate endpoints answer {"status": "success" | "error",
//     "message": text, ...} plus their data members;
//   - list endpoints of the package tool answer {"result": [...]};
//   - extension SDK writes answer {"result": {"success": bool, "message": text, ...}};
//   - the refresh answers {"loaded": [...], "errors": [...]}.
// Refusals carry a 4xx status with the same JSON shape; unknown paths get 404 and
// known paths with another method 405.
//
// Long operations (SDK install, uninstall and update, extension package install)
// answer once they are done; meanwhile the service pushes progress frames on
// "/events" from its own timer thread, plus "[SVR_LOG]" lines at start and end.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/server.h"
#include "service/demo_state.h"

namespace sim {

struct DemoOptions {
  // Pause between two progress frames of a long operation, and how many frames
  // follow the first one (progress 0, then evenly up to 100).
  std::chrono::milliseconds step_interval{150};
  int steps = 10;
  // How long the two certificate generation requests take before they answer.
  std::chrono::milliseconds generation_delay{0};
  // Off: every certificate request answers that the SDK data path is not configured.
  bool data_path_configured = true;
};

class DemoService {
 public:
  explicit DemoService(std::string data_dir, DemoOptions options = {});
  ~DemoService();  // lets running operations finish, then stops the timer thread
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  // Makes this service the server's default handler and its event source, and
  // points the repository settings at package repositories that the server itself
  // answers under "/packages/" (HEAD and GET), so no client needs the network.
  void attach(Server& server);

  // Where event frames go; attach() points it at the server's "/events".
  void set_event_sink(std::function<void(const std::string&)> sink);

  // Answers one request; safe from several threads at once.
  Reply handle(const Request& request);

  // A copy of the current state.
  demo::DemoState snapshot() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sim
