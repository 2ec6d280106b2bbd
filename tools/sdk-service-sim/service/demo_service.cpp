// Routing, event frames and the paced long operations of the demo service.

#include "service/demo_service.h"

#include <future>
#include <memory>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "service/demo_internal.h"

namespace sim {
namespace demo {

// Members of `extra` are merged over the base object, so a key that `extra` also sets, even
// "status" or "message", takes the value from `extra`. The status code is always 200.
Answer success(std::string message, json extra) {
  json body = {{"status", "success"}, {"message", std::move(message)}};
  body.update(extra);
  return {200, std::move(body)};
}

Answer refuse(int status, std::string message) {
  return {status, {{"status", "error"}, {"message", std::move(message)}}};
}

// A null body, which handlers get when the request had none, answers nullopt just like a missing
// key or a number under the key.
std::optional<std::string> text_of(const json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Progress is counted against a fixed total of 100. A process form with id "p1" at 40 yields
// processId "p1" with a payload of progress 40 and totalSteps 100, while a starter form yields
// only three flat members.
std::string progress_frame(const ProgressForm& form, int progress) {
  if (form.kind == ProgressForm::Kind::process) {
    return json{{"processId", form.id},
                {"payload", {{"progress", progress}, {"metrics", {{"totalSteps", 100}}}}}}
        .dump();
  }
  return json{{"starter", form.id}, {"progress", progress}, {"maxProgress", 100}}.dump();
}

// For level "INFO" and message "done" the line reads "[SVR_LOG] [INFO] done".
std::string log_line(std::string_view level, std::string_view message) {
  std::string line = "[SVR_LOG] [";
  line += level;
  line += "] ";
  line += message;
  return line;
}

namespace {

// Matches `segments` against a route pattern, collecting the "{}" segments.
bool matches(const std::vector<std::string_view>& pattern,
             const std::vector<std::string>& segments, std::vector<std::string>& params) {
  // Segments are compared one to one, so a pattern never matches a path of another length.
  // `params` is only written on a full match and keeps its old content otherwise. The pattern
  // {"a","{}"} against {"a","9.0"} yields params {"9.0"}.
  if (pattern.size() != segments.size()) return false;
  std::vector<std::string> found;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == "{}") {
      found.push_back(segments[i]);
    } else if (pattern[i] != segments[i]) {
      return false;
    }
  }
  params = std::move(found);
  return true;
}

// Client texts (an identifier from the path, say) may hold bytes that are not
// UTF-8; they are answered with replacement characters instead of failing.
Reply reply_of(const Answer& answer) {
  // Compact output (indent -1) keeps non-ASCII as UTF-8, and invalid byte sequences become U+FFFD
  // instead of making the dump throw.
  return Reply{answer.status,
               {{"Content-Type", "application/json"}},
               answer.body.dump(-1, ' ', false, json::error_handler_t::replace)};
}

// One paced operation, owned by the timer callbacks that drive it.
struct Pacer : std::enable_shared_from_this<Pacer> {
  DemoService::Impl& owner;
  ProgressForm form;
  std::function<Answer()> finish;
  std::promise<Answer> done;
  boost::asio::steady_timer timer;
  int step = 0;

  Pacer(DemoService::Impl& o, ProgressForm f, std::function<Answer()> fin)
      : owner(o), form(std::move(f)), finish(std::move(fin)), timer(o.timers) {}

  void tick() {
    // A zero or negative step count is treated as 1, so the operation still ends. With steps 10
    // the frames read 0, 10, …, 100. With steps 3, integer division gives 0, 33, 66, 100, and the
    // last frame is exactly 100 because step equals steps.
    const int steps = owner.options.steps > 0 ? owner.options.steps : 1;
    owner.emit(progress_frame(form, step * 100 / steps));
    // After the final frame, `finish` runs here on the timer thread. Its answer or its exception
    // goes into the promise that run_long waits on, and no further wait is scheduled.
    if (step == steps) {
      try {
        done.set_value(finish());
      } catch (...) {
        done.set_exception(std::current_exception());
      }
      return;
    }
    ++step;
    timer.expires_after(owner.options.step_interval);
    // The captured shared_ptr keeps the pacer alive between ticks.
    timer.async_wait([self = shared_from_this()](const boost::system::error_code&) {
      // The timers are never cancelled, so every wait ends by expiring.
      self->tick();
    });
  }
};

}  // namespace
}  // namespace demo

// Members start in declaration order, so the work guard exists before the thread calls
// timers.run(). Without the guard, run() would return at once for lack of work.
DemoService::Impl::Impl(std::string data_dir, DemoOptions opts)
    : state(demo::initial_state(data_dir)),
      options(opts),
      keep_running(boost::asio::make_work_guard(timers)),
      timer_thread([this] { timers.run(); }) {}

DemoService::Impl::~Impl() {
  // Running operations still finish: their callers are waiting for the answer.
  keep_running.reset();
  timer_thread.join();
}

void DemoService::Impl::emit(const std::string& frame) {
  // The sink is copied under the lock and called outside it, so a slow sink does not block
  // set_event_sink, and a sink that replaces itself does not deadlock.
  std::function<void(const std::string&)> to;
  {
    std::lock_guard lock(sink_mu);
    to = sink;
  }
  if (to) to(frame);
}

demo::Answer DemoService::Impl::run_long(const demo::ProgressForm& form,
                                         std::function<demo::Answer()> finish) {
  auto pacer = std::make_shared<demo::Pacer>(*this, form, std::move(finish));
  std::future<demo::Answer> answer = pacer->done.get_future();
  // The first tick is posted rather than called, so every frame, progress 0 included, comes from
  // the timer thread.
  boost::asio::post(timers, [pacer] { pacer->tick(); });
  // get() rethrows an exception thrown by `finish`; handle() turns it into a 500 when it derives
  // from std::exception.
  return answer.get();
}

DemoService::DemoService(std::string data_dir, DemoOptions options)
    : impl_(std::make_unique<Impl>(std::move(data_dir), options)) {}

DemoService::~DemoService() = default;

void DemoService::attach(Server& server) {
  {
    // The repositories are served by this server itself, so that a client that
    // resolves or probes them needs no network.
    const std::string mirror = "http://127.0.0.1:" + std::to_string(server.port()) + "/" +
                               std::string(demo::kMirrorRoot) + "/";
    std::lock_guard lock(impl_->mu);
    demo::DemoState& s = impl_->state;
    s.platform_repository = mirror + "korvo_sdk/";
    s.tv_repository = mirror + "korvo_sdk/tv/";
    s.downloaded_from = s.platform_repository;
    s.extension_base_url = mirror + "extensions/";
  }
  // The sink captures the server by reference, so the server has to outlive every emit.
  set_event_sink([&server](const std::string& frame) { server.push_text(frame); });
  server.set_handler([this](const Request& r) { return handle(r); });
}

void DemoService::set_event_sink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(impl_->sink_mu);
  impl_->sink = std::move(sink);
}

demo::DemoState DemoService::snapshot() const {
  std::lock_guard lock(impl_->mu);
  return impl_->state;
}

Reply DemoService::handle(const Request& request) {
  using namespace demo;
  const std::vector<std::string> all = request.segments();
  const std::string shown = request.method + " " + request.path();
  // Mirror paths are checked before the API prefix. Any other method on them falls through to the
  // 404 below, because their first segment is not "api".
  if (!all.empty() && all[0] == kMirrorRoot) {
    if (request.method == "HEAD") return Reply{200, {{"Content-Type", "application/json"}}, ""};
    if (request.method == "GET") return reply_of(success("Korvo package repository"));
  }
  if (all.size() < 2 || all[0] != "api" || all[1] != "v1") {
    return reply_of(refuse(404, "No such endpoint: " + shown));
  }
  // Patterns hold only what follows "api" and "v1", so "/api/v1/a/b" is matched as {"a","b"}.
  const std::vector<std::string> segments(all.begin() + 2, all.end());

  bool path_known = false;
  // Tables are searched in this order, and the first route matching both path and method answers.
  // A path match with another method only marks the path as known, which turns the final 404 into
  // a 405.
  for (const auto* table : {&sdk_routes(), &extension_routes(), &certificate_routes()}) {
    for (const Route& route : *table) {
      std::vector<std::string> params;
      if (!matches(route.pattern, segments, params)) continue;
      path_known = true;
      if (request.method != route.method) continue;
      json body;
      // The body is parsed only once a route has matched both path and method, so an invalid body
      // sent with a wrong method still gets 405 rather than 400. An empty body reaches the handler
      // as null.
      if (!request.body.empty()) {
        std::optional<json> parsed = request.json();
        if (!parsed) {
          return reply_of(refuse(400, "Request body is not valid JSON"));
        }
        body = std::move(*parsed);
      }
      try {
        return reply_of(route.handler(*impl_, Call{request, std::move(params), std::move(body)}));
      } catch (const std::exception& e) {
        return reply_of(refuse(500, std::string("Internal error: ") + e.what()));
      }
    }
  }
  if (path_known) return reply_of(refuse(405, "Method not allowed: " + shown));
  return reply_of(refuse(404, "No such endpoint: " + shown));
}

}  // namespace sim
