#pragma once
// Inside the demo service: the shared state, the route tables and the helpers
// that the handler files use.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "service/demo_service.h"

namespace sim::demo {

using nlohmann::json;

// The first path segment of the package repositories that the service serves itself.
inline constexpr std::string_view kMirrorRoot = "packages";

struct Answer {
  int status = 200;
  json body;
};

// The request as a handler sees it.
struct Call {
  const Request& request;
  std::vector<std::string> params;  // the route's "{}" segments, decoded
  json body;                        // the parsed body; null when there is none
};

// {"status": "success", "message": ...} merged with `extra`.
Answer success(std::string message, json extra = json::object());
// {"status": "error", "message": ...} with a 4xx status.
Answer refuse(int status, std::string message);
// A text member of an object body; nullopt when absent or not a string.
std::optional<std::string> text_of(const json& body, const char* key);

// How progress frames of one long operation look on "/events".
struct ProgressForm {
  enum class Kind { process, starter } kind;  // {"processId", "payload"} or {"starter", ...}
  std::string id;
};
std::string progress_frame(const ProgressForm& form, int progress);
std::string log_line(std::string_view level, std::string_view message);

}  // namespace sim::demo

namespace sim {

struct DemoService::Impl {
  Impl(std::string data_dir, DemoOptions options);
  ~Impl();

  mutable std::mutex mu;
  demo::DemoState state;
  std::set<std::string> busy;  // operations that run, by key
  const DemoOptions options;

  std::mutex sink_mu;
  std::function<void(const std::string&)> sink;
  void emit(const std::string& frame);

  // Pushes progress 0, then paced frames up to 100 from the timer thread, then
  // runs `finish` there and hands back its answer. Blocks the calling thread.
  demo::Answer run_long(const demo::ProgressForm& form, std::function<demo::Answer()> finish);

  boost::asio::io_context timers;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keep_running;
  std::thread timer_thread;
};

namespace demo {

using Handler = Answer (*)(DemoService::Impl&, const Call&);
struct Route {
  const char* method;
  std::vector<std::string_view> pattern;  // segments after "/api/v1"; "{}" matches one
  Handler handler;
};

const std::vector<Route>& sdk_routes();
const std::vector<Route>& extension_routes();
const std::vector<Route>& certificate_routes();

}  // namespace demo
}  // namespace sim
