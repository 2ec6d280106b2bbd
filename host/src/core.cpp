// The application core: start-up, the UI-thread bridge, the public handles
// and the builder. Windows, events, IPC, the asset scheme, the host's own
// commands and invocations live in files of their own.
#include "core.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>

#include "host/acl/directories.h"
#include "host/callback_guard.h"

namespace host {

// Keeps letters, digits, '.', '-' and '+', lowercased, and turns every other byte into '-'.
// "com.Example_App" becomes "com.example-app". A result that is empty or starts with a non-letter
// gets "app-" in front: "9lives" becomes "app-9lives".
std::string app_scheme(std::string_view identifier) {
  std::string s;
  for (unsigned char c : identifier) s += std::isalnum(c) || c == '.' || c == '-' || c == '+' ? char(std::tolower(c)) : '-';
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s.front()))) s = "app-" + s;
  return s;
}

namespace detail {

namespace {

// 32 hex digits, each taken as rd() % 16.
std::string random_token() {
  std::random_device rd;
  std::string t;
  static const char hex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) t += hex[rd() % 16];
  return t;
}


// Shared by the waiting thread and the idle callback. The main thread moves state from Pending to
// Running to Done. The waiter moves Pending to Abandoned once the loop has stopped. Shared
// ownership lets either side finish last.
struct MainCall {
  std::function<void()> fn;
  std::mutex mu;
  std::condition_variable cv;
  enum { Pending, Running, Done, Abandoned } state = Pending;
  std::exception_ptr failure;  // rethrown in the waiting thread
};

// Skips fn if the waiter has given up. An exception from fn is stored for the waiter and never
// propagates into GLib.
gboolean run_main_call(gpointer data) {
  auto* call = static_cast<std::shared_ptr<MainCall>*>(data);
  auto& c = **call;
  {
    std::lock_guard lock(c.mu);
    if (c.state == MainCall::Abandoned) return G_SOURCE_REMOVE;
    c.state = MainCall::Running;
  }
  std::exception_ptr failure;
  try {
    c.fn();
  } catch (...) {
    failure = std::current_exception();
  }
  {
    std::lock_guard lock(c.mu);
    c.failure = failure;
    c.state = MainCall::Done;
  }
  c.cv.notify_all();
  return G_SOURCE_REMOVE;
}

gboolean run_posted(gpointer data) {
  guard_callback("a task on the main thread", *static_cast<std::function<void()>*>(data));
  return G_SOURCE_REMOVE;
}

// The directory WebKit keeps its data in: "$APPLOCALDATA/EBWebView", resolved by
// the same rules as the file-system scope, so the scope's entries for it match.
std::string webview_data_dir(const std::string& identifier) {
  // Falls back to ~/.local/share/<identifier> when the scope's rules give no app-local-data
  // directory.
  auto local = acl::xdg_directories(identifier, acl::process_environment())(acl::BaseDirectory::app_local_data);
  std::filesystem::path base =
      local ? *local : std::filesystem::path(g_get_home_dir()) / ".local/share" / identifier;
  return (base / "EBWebView").string();
}


// Offers the session the "main" window's view, or else the first window's. If there are no
// windows, or the lookup throws, it returns null.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  WebKitWebView* view = nullptr;
  guard_callback("the automation session", [&] {
    auto w = core->find_window("main");
    if (!w) {
      auto all = core->all_windows();
      if (!all.empty()) w = all.front();
    }
    if (w) view = w->view;
  });
  return view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, core->ctx.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), core);
}

}  // namespace

AppCore::AppCore(Context c, std::vector<std::string> a) : ctx(std::move(c)), args(std::move(a)) {
  scheme = app_scheme(ctx.identifier);
  origin = scheme + "://localhost";
  token_ = random_token();
  for (const auto& arg : args)
    if (arg == "--automation") automation = true;
}

AppCore::~AppCore() {
  if (runtime) runtime->shutdown();
}

// On the main thread fn runs inline. Elsewhere the call is queued and the caller waits, checking
// stopped_ every 50 ms. It returns false if the loop had already stopped or stops before the call
// starts. Once the call is Running, the caller waits for Done, and an exception from fn is
// rethrown here.
bool AppCore::call_on_main(const std::function<void()>& fn) {
  if (on_main()) {
    fn();
    return true;
  }
  if (stopped_) return false;
  auto call = std::make_shared<MainCall>();
  call->fn = fn;
  // The idle source owns a heap copy of the shared_ptr, deleted by the destroy notify, so MainCall
  // outlives whichever side ends first.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_main_call, new std::shared_ptr<MainCall>(call),
                  [](gpointer p) { delete static_cast<std::shared_ptr<MainCall>*>(p); });
  std::unique_lock lock(call->mu);
  while (call->state != MainCall::Done) {
    call->cv.wait_for(lock, std::chrono::milliseconds(50));
    if (stopped_ && call->state == MainCall::Pending) {
      call->state = MainCall::Abandoned;
      return false;
    }
  }
  if (call->failure) std::rethrow_exception(call->failure);
  return true;
}

// Queues fn without waiting or returning a result. The destroy notify frees the heap copy once the
// source is removed.
void AppCore::post_to_main(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)),
                  [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Before the loop starts (running_ and stopped_ both false), the code is only stored in
// early_exit, which run checks after each plugin init. Otherwise the quit happens on the main
// thread, and quitting_ makes the first exit win. shared_from_this needs the core to be owned by a
// shared_ptr, as Builder::run does.
void AppCore::exit(int code) {
  if (!running_ && !stopped_) {
    std::lock_guard lock(mu);
    early_exit = code;
    return;
  }
  auto self = shared_from_this();
  post_to_main([self, code] {
    if (self->quitting_) return;
    self->quitting_ = true;
    self->exit_code_ = code;
    if (self->loop_) g_main_loop_quit(self->loop_);
  });
}

// Website data goes under webview_data_dir and the cache into its cache subdirectory. The app
// scheme is served by on_scheme_request and marked secure and CORS-enabled. Automation is allowed
// only with --automation.
void AppCore::setup_web_context() {
  std::string data = webview_data_dir(ctx.identifier);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", (data + "/cache").c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_set_automation_allowed(web_context_, automation);
  if (automation) g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
}

// Order: record the main thread, GTK, plugin inits (stopping at the first failure or early exit),
// core commands, web context, then the loop. Startup windows and setup run as the loop's first
// task, on the main thread with the loop live. Afterwards stopped_ makes call_on_main refuse,
// windows are destroyed, the runtime shuts down and pending events drain.
int AppCore::run(std::vector<Plugin>& plugins, InvokeHandler invoke, std::function<korvo::Result<void>(App&)> setup,
                 std::vector<WindowHook> window_hooks) {
  main_thread_ = std::this_thread::get_id();
  invoke_ = std::move(invoke);
  window_hooks_ = std::move(window_hooks);
  runtime = std::make_unique<Runtime>();
  auto fatal = [](const std::string& what, const std::string& why) {
    std::cerr << what << ": " << why << std::endl;
    return kFatalExitCode;
  };

  if (!gtk_init_check(nullptr, nullptr)) return fatal("error while running application", "cannot open the display");

  App app(handle());
  for (auto& p : plugins) {
    auto r = p.init ? p.init(app) : korvo::Result<void>();
    if (!r) return fatal("error while running application", "plugin " + p.name + " failed to initialise: " + r.error());
    std::lock_guard lock(mu);
    if (early_exit) return *early_exit;
  }
  register_core_commands();
  setup_web_context();

  loop_ = g_main_loop_new(nullptr, FALSE);
  running_ = true;
  int setup_failure = 0;
  // Captures app and setup_failure by reference; it runs inside g_main_loop_run below, while both
  // are still in scope. A failure prints its cause and requests kFatalExitCode.
  post_to_main([&] {
    korvo::Result<void> r;
    try {
      r = create_startup_windows();
      if (r && setup) r = setup(app);
    } catch (const std::exception& e) {
      r = korvo::error(e.what());
    }
    if (!r) {
      setup_failure = fatal("error while setting up application", r.error());
      exit(kFatalExitCode);
    }
  });
  g_main_loop_run(loop_);
  running_ = false;
  stopped_ = true;

  for (auto& w : all_windows())
    if (w->window) gtk_widget_destroy(w->window);
  runtime->shutdown();
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  g_main_loop_unref(loop_);
  loop_ = nullptr;
  // A setup failure wins over any exit code; otherwise the code comes from the first exit() that
  // ran, or exit_code_'s initial value.
  return setup_failure ? setup_failure : exit_code_;
}

}  // namespace detail

// ---- handles ----

korvo::Result<void> AppHandle::emit(std::string_view event, const nlohmann::json& payload) const {
  return core_->emit(event, payload, std::nullopt);
}
korvo::Result<void> AppHandle::emit_to(std::string_view label, std::string_view event,
                                       const nlohmann::json& payload) const {
  return core_->emit(event, payload, std::string(label));
}
korvo::Result<void> AppHandle::emit(std::string_view event, RawJson payload) const {
  return core_->emit(event, std::move(payload), std::nullopt);
}
korvo::Result<void> AppHandle::emit_to(std::string_view label, std::string_view event, RawJson payload) const {
  return core_->emit(event, std::move(payload), std::string(label));
}
std::optional<Window> AppHandle::get_window(std::string_view label) const {
  auto w = core_->find_window(label);
  if (!w) return std::nullopt;
  return core_->window_handle(w);
}
std::vector<Window> AppHandle::windows() const {
  std::vector<Window> out;
  for (auto& w : core_->all_windows()) out.push_back(core_->window_handle(w));
  return out;
}
// out stays empty when call_on_main refuses; both cases report kLoopEnded.
korvo::Result<Window> AppHandle::create_window(WindowSettings config) const {
  std::optional<korvo::Result<Window>> out;
  if (!core_->call_on_main([&] { out.emplace(core_->create_window(std::move(config))); }) || !out)
    return korvo::error(detail::kLoopEnded);
  return std::move(*out);
}
void AppHandle::exit(int code) const { core_->exit(code); }
Runtime& AppHandle::runtime() const { return *core_->runtime; }
const Context& AppHandle::context() const { return core_->ctx; }
std::vector<std::string> AppHandle::args() const { return core_->args; }
bool AppHandle::on_main_thread() const { return core_->on_main(); }
// The first registration of a type wins; a second returns false and keeps the existing value.
bool AppHandle::manage_any(std::type_index type, std::shared_ptr<void> value) const {
  std::lock_guard lock(core_->mu);
  return core_->state.emplace(type, std::move(value)).second;
}
// nullptr when the type was never registered.
void* AppHandle::state_any(std::type_index type) const {
  std::lock_guard lock(core_->mu);
  auto it = core_->state.find(type);
  return it == core_->state.end() ? nullptr : it->second.get();
}
void AppHandle::missing_state(const char* type) {
  std::cerr << "state of type " << type << " was requested but never registered" << std::endl;
  std::abort();
}
// Turns call_on_main's refusal after the loop ends into an exception.
void AppHandle::run_on_main_erased(const std::function<void()>& fn) const {
  if (!core_->call_on_main(fn)) throw std::runtime_error(detail::kLoopEnded);
}

// A key already registered is kept, and the call returns false.
bool App::register_command(std::string key, CommandHandler handler) const {
  std::lock_guard lock(handle_.core_->mu);
  return handle_.core_->commands.emplace(std::move(key), std::move(handler)).second;
}
void App::add_page_script(std::string script) const {
  std::lock_guard lock(handle_.core_->mu);
  handle_.core_->page_scripts.push_back(std::move(script));
}
void App::set_command_gate(CommandGate gate) const {
  std::lock_guard lock(handle_.core_->mu);
  handle_.core_->gate = std::move(gate);
}
void App::exit(int code) const { handle_.core_->exit(code); }

// ---- builder ----

struct Builder::State {
  std::vector<Plugin> plugins;
  InvokeHandler invoke;
  std::function<korvo::Result<void>(App&)> setup;
  std::vector<detail::WindowHook> window_hooks;
  std::vector<std::string> args;
};

Builder::Builder() : s_(std::make_unique<State>()) {}
Builder::Builder(Builder&&) noexcept = default;
Builder::~Builder() = default;
Builder& Builder::plugin(Plugin p) {
  s_->plugins.push_back(std::move(p));
  return *this;
}
Builder& Builder::invoke_handler(InvokeHandler fn) {
  s_->invoke = std::move(fn);
  return *this;
}
Builder& Builder::setup(std::function<korvo::Result<void>(App&)> fn) {
  s_->setup = std::move(fn);
  return *this;
}
Builder& Builder::on_window_event(std::function<void(const Window&, const WindowEvent&)> fn) {
  s_->window_hooks.push_back(std::move(fn));
  return *this;
}
Builder& Builder::args(int argc, char** argv) {
  s_->args.assign(argv, argv + argc);
  return *this;
}

namespace {
// Output to a closed pipe (a trace line after the reader went away) fails that
// write with EPIPE instead of ending the process.
void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }
}  // namespace

int Builder::run(Context context) {
  ignore_broken_pipes();
  auto core = std::make_shared<detail::AppCore>(std::move(context), s_->args);
  int code = core->run(s_->plugins, std::move(s_->invoke), std::move(s_->setup), std::move(s_->window_hooks));
  return code;
}

// Builds the Context on a dedicated thread with an 8 MiB stack, joins it, then runs as the other
// overload does. job lives on this stack; the thread writes it and it is read only after join. A
// failure prints one line with the fixed text and, if the exception gave one, ": " plus its
// message, then returns kFatalExitCode.
int Builder::run(std::function<Context()> make) {
  ignore_broken_pipes();
  struct Job {
    std::function<Context()> make;
    std::optional<Context> ctx;
    std::string failure;
  } job{std::move(make), std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        pthread_setname_np(pthread_self(), "create-context");
        try {
          j->ctx.emplace(j->make());
        } catch (const std::exception& e) {
          j->failure = e.what();
        } catch (...) {
          j->failure = "unknown failure";
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  // pthread_create returns an error number rather than setting errno, so strerror(rc) is used.
  if (rc != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << std::endl;
    return kFatalExitCode;
  }
  pthread_join(thread, nullptr);
  if (!job.ctx) {
    // One line: the fixed text, then the cause with any line breaks of its own flattened.
    std::string line = "the generated application context failed during its creation";
    if (!job.failure.empty()) line += ": " + job.failure;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::cerr << line << std::endl;
    return kFatalExitCode;
  }
  return run(std::move(*job.ctx));
}

}  // namespace host
