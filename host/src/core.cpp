// The application core: start-up, the UI-thread bridge, the asset scheme,
// IPC dispatch, events and the host's own commands.
#include "core.h"

#include <libsoup/soup.h>
#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>

#include "csp.h"
#include "host/acl/directories.h"
#include "host/args.h"
#include "options.h"

namespace host {

std::string app_scheme(std::string_view identifier) {
  std::string s;
  for (unsigned char c : identifier) s += std::isalnum(c) || c == '.' || c == '-' || c == '+' ? char(std::tolower(c)) : '-';
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s.front()))) s = "app-" + s;
  return s;
}

namespace detail {

namespace {

const char* const kLoopEnded = "the event loop has ended";

std::string random_token() {
  std::random_device rd;
  std::string t;
  static const char hex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) t += hex[rd() % 16];
  return t;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view in) {
  std::vector<std::uint8_t> out;
  unsigned buf = 0;
  int bits = 0;
  for (char ch : in) {
    int v;
    if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
    else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
    else if (ch == '+') v = 62;
    else if (ch == '/') v = 63;
    else if (ch == '=') break;
    else return std::nullopt;
    buf = (buf << 6) | unsigned(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(std::uint8_t(buf >> bits));
    }
  }
  return out;
}

std::string dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

struct MainCall {
  std::function<void()> fn;
  std::mutex mu;
  std::condition_variable cv;
  enum { Pending, Running, Done, Abandoned } state = Pending;
};

gboolean run_main_call(gpointer data) {
  auto* call = static_cast<std::shared_ptr<MainCall>*>(data);
  auto& c = **call;
  {
    std::lock_guard lock(c.mu);
    if (c.state == MainCall::Abandoned) return G_SOURCE_REMOVE;
    c.state = MainCall::Running;
  }
  c.fn();
  {
    std::lock_guard lock(c.mu);
    c.state = MainCall::Done;
  }
  c.cv.notify_all();
  return G_SOURCE_REMOVE;
}

gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

// The directory WebKit keeps its data in: "$APPLOCALDATA/EBWebView", resolved by
// the same rules as the file-system scope, so the scope's entries for it match.
std::string webview_data_dir(const std::string& identifier) {
  auto local = acl::xdg_directories(identifier, acl::process_environment())(acl::BaseDirectory::app_local_data);
  std::filesystem::path base =
      local ? *local : std::filesystem::path(g_get_home_dir()) / ".local/share" / identifier;
  return (base / "EBWebView").string();
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  auto w = core->find_window("main");
  if (!w) {
    auto all = core->all_windows();
    if (!all.empty()) w = all.front();
  }
  return w ? w->view : nullptr;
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

bool AppCore::call_on_main(const std::function<void()>& fn) {
  if (on_main()) {
    fn();
    return true;
  }
  if (stopped_) return false;
  auto call = std::make_shared<MainCall>();
  call->fn = fn;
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
  return true;
}

void AppCore::post_to_main(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)),
                  [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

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

// ---- windows ----

std::shared_ptr<WindowRef> AppCore::find_window(std::string_view label) {
  std::lock_guard lock(mu);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<WindowRef>> AppCore::all_windows() {
  std::lock_guard lock(mu);
  std::vector<std::shared_ptr<WindowRef>> out;
  for (auto& [_, w] : windows_) out.push_back(w);
  return out;
}

korvo::Result<Window> AppCore::create_window(WindowConfig config) {
  if (!valid_label(config.label)) return korvo::error("invalid window label `" + config.label + "`");
  if (find_window(config.label)) return korvo::error("a window with label `" + config.label + "` already exists");
  auto w = build_native_window(*this, web_context_, config, token_);
  if (!w) return korvo::error(w.error());
  {
    std::lock_guard lock(mu);
    windows_[config.label] = *w;
  }
  (void)emit("host://window-created", {{"label", config.label}}, std::nullopt);
  return window_handle(*w);
}

void AppCore::window_destroyed(WindowRef* w) {
  auto ref = find_window(w->label);
  if (!ref || ref.get() != w) return;
  w->alive = false;
  // The content manager may outlive the window inside WebKit: no late message may reach w.
  if (w->ucm) g_signal_handlers_disconnect_by_data(w->ucm, w);
  if (w->view) g_signal_handlers_disconnect_by_data(w->view, w);
  dispatch_window_event(w, WindowEvent{WindowEvent::Kind::Destroyed});
  {
    std::lock_guard lock(mu);
    windows_.erase(w->label);
  }
  w->window = nullptr;
  w->view = nullptr;
  w->ucm = nullptr;
  bool last;
  {
    std::lock_guard lock(mu);
    last = windows_.empty();
  }
  if (last && running_) exit(0);
}

void AppCore::dispatch_window_event(WindowRef* w, const WindowEvent& e) {
  auto ref = find_window(w->label);
  if (!ref || ref.get() != w) return;
  Window handle = window_handle(ref);
  for (auto& hook : window_hooks_) hook(handle, e);
  std::vector<WindowHook> own;
  {
    std::lock_guard lock(w->hooks_mu);
    own = w->hooks;
  }
  for (auto& hook : own) hook(handle, e);
  using K = WindowEvent::Kind;
  switch (e.kind) {
    case K::Resized:
      (void)emit("host://resize", {{"width", e.size.width}, {"height", e.size.height}}, w->label);
      break;
    case K::Moved:
      (void)emit("host://move", {{"x", e.position.x}, {"y", e.position.y}}, w->label);
      break;
    case K::CloseRequested:
      (void)emit("host://close-requested", nullptr, w->label);
      break;
    case K::Destroyed:
      (void)emit("host://destroyed", nullptr, w->label);
      break;
    case K::Focused:
      (void)emit("host://focus", nullptr, w->label);
      break;
    case K::Unfocused:
      (void)emit("host://blur", nullptr, w->label);
      break;
    case K::ScaleFactorChanged:
      (void)emit("host://scale-change", {{"scaleFactor", e.scale_factor}}, w->label);
      break;
  }
}

korvo::Result<void> AppCore::create_startup_windows() {
  for (const auto& c : ctx.windows) {
    if (!c.create) continue;
    auto w = create_window(c);
    if (!w) return korvo::error(w.error());
  }
  return {};
}

// ---- events ----

void flush_events_cb(AppCore* core) { core->flush_events(); }

korvo::Result<void> AppCore::emit(std::string_view event, const nlohmann::json& payload,
                                  std::optional<std::string> to_label) {
  return queue_event(event, dump(payload), std::move(to_label));
}

korvo::Result<void> AppCore::emit(std::string_view event, RawJson payload, std::optional<std::string> to_label) {
  // The text is spliced into the delivery batch: anything but one value would
  // break the batch, or add rows of its own, for every listener.
  if (!is_json_value(payload.text()))
    return korvo::error("the payload of event `" + std::string(event) + "` is not JSON");
  return queue_event(event, std::move(payload).take(), std::move(to_label));
}

korvo::Result<void> AppCore::queue_event(std::string_view event, std::string payload,
                                         std::optional<std::string> to_label) {
  if (!valid_event_name(event))
    return korvo::error("invalid event name `" + std::string(event) +
                        "`: use letters, digits and the characters -, /, : and _");
  if (stopped_) return korvo::error(kLoopEnded);
  if (events_.push(PendingEvent{std::string(event), std::move(payload), std::move(to_label)})) {
    auto self = shared_from_this();
    post_to_main([self] { self->flush_events(); });
  }
  return {};
}

void AppCore::flush_events() {
  auto items = events_.take();
  if (items.empty()) return;
  for (auto& w : all_windows()) {
    if (!w->alive || !w->view || w->listeners.empty()) continue;
    std::string batch;
    for (const auto& e : items) {
      auto ids = receivers(w->listeners, w->label, e);
      if (!ids.empty()) append_row(batch, e, ids);
    }
    if (batch.empty()) continue;
    close_batch(batch);
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert_value(&dict, "b", g_variant_new_string(batch.c_str()));
    static constexpr const char* kDeliver = "if (window.__HOST_INTERNALS__) window.__HOST_INTERNALS__.__deliver(b);";
    webkit_web_view_call_async_javascript_function(w->view, kDeliver, -1, g_variant_dict_end(&dict), nullptr,
                                                   nullptr, nullptr, nullptr, nullptr);
  }
}

// ---- IPC ----

void AppCore::handle_message(WindowRef* w, const std::string& text, std::shared_ptr<Reply> reply) {
  auto drop = [&] { reply->send(false, {}); };
  const char* uri = webkit_web_view_get_uri(w->view);
  std::string_view page = uri ? uri : "";
  if (page.substr(0, origin.size() + 1) != origin + "/") return drop();
  auto msg = nlohmann::json::parse(text, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) return drop();
  auto t = msg.find("t");
  auto c = msg.find("c");
  if (t == msg.end() || !t->is_string() || *t != token_ || c == msg.end() || !c->is_string()) return drop();

  std::string command = c->get<std::string>();
  nlohmann::json args = nlohmann::json::object();
  std::optional<std::vector<std::uint8_t>> bytes;
  if (auto b = msg.find("b"); b != msg.end() && b->is_string()) {
    bytes = base64_decode(b->get<std::string>());
    if (!bytes) return drop();
  } else if (auto a = msg.find("a"); a != msg.end()) {
    args = std::move(*a);
  }
  reply->command = command;
  reply->core = weak_from_this();
  Invocation inv = make_invocation(command, std::move(args), std::move(bytes), w->label, reply);

  if (command.starts_with("plugin:")) {
    CommandHandler handler;
    CommandGate gate_fn;
    {
      std::lock_guard lock(mu);
      if (auto it = commands.find(command); it != commands.end()) handler = it->second;
      gate_fn = gate;
    }
    if (gate_fn) {
      CommandCall call{command, w->label, w->label, origin, true, &inv.args()};
      if (auto admitted = gate_fn(call); !admitted) return inv.reject(admitted.error());
    }
    if (!handler) return inv.reject("Command " + command + " not found");
    return handler(std::move(inv));
  }
  bool handled = invoke_ && invoke_(inv);
  if (!handled && !inv.answered()) inv.reject("Command " + command + " not found");
}

// The host's own commands: events and window creation.
void AppCore::register_core_commands() {
  auto self = this;
  auto window_of = [self](const Invocation& inv) { return self->find_window(inv.window_label()); };
  auto text = [](const nlohmann::json& j) -> korvo::Result<std::string> {
    if (!j.is_string()) return korvo::error("invalid type: expected a string");
    return j.get<std::string>();
  };
  auto id_of = [](const nlohmann::json& j) -> korvo::Result<std::uint64_t> {
    if (!j.is_number_unsigned()) return korvo::error("invalid type: expected an unsigned integer");
    return j.get<std::uint64_t>();
  };
  auto any = [](const nlohmann::json& j) -> korvo::Result<nlohmann::json> { return j; };

  commands["plugin:event|listen"] = [=](Invocation inv) {
    auto event = required_arg<std::string>(inv, "event", text);
    if (!event) return inv.reject(event.error());
    if (!valid_event_name(*event)) return inv.reject("invalid event name `" + *event + "`");
    auto target_json = optional_arg<nlohmann::json>(inv, "target", any);
    if (!target_json) return inv.reject(target_json.error());
    auto target = parse_target(target_json->value_or(nullptr));
    if (!target) return inv.reject(target.error());
    auto id = required_arg<std::uint64_t>(inv, "handler", id_of);
    if (!id) return inv.reject(id.error());
    auto w = window_of(inv);
    if (!w) return inv.reject("window not found");
    w->listeners.push_back(Listener{*event, *id, *target});
    inv.resolve(*id);
  };
  commands["plugin:event|unlisten"] = [=](Invocation inv) {
    auto id = required_arg<std::uint64_t>(inv, "eventId", id_of);
    if (!id) return inv.reject(id.error());
    if (auto w = window_of(inv))
      std::erase_if(w->listeners, [&](const Listener& l) { return l.id == *id; });
    inv.resolve(nullptr);
  };
  commands["plugin:event|emit"] = [=](Invocation inv) {
    auto event = required_arg<std::string>(inv, "event", text);
    if (!event) return inv.reject(event.error());
    auto payload = optional_arg<nlohmann::json>(inv, "payload", any);
    if (!payload) return inv.reject(payload.error());
    inv.respond([&]() -> korvo::Result<nlohmann::json> {
      auto r = self->emit(*event, payload->value_or(nullptr), std::nullopt);
      if (!r) return korvo::error(r.error());
      return nlohmann::json(nullptr);
    }());
  };
  commands["plugin:event|emit_to"] = [=](Invocation inv) {
    auto event = required_arg<std::string>(inv, "event", text);
    if (!event) return inv.reject(event.error());
    auto target_json = optional_arg<nlohmann::json>(inv, "target", any);
    if (!target_json) return inv.reject(target_json.error());
    auto target = parse_target(target_json->value_or(nullptr));
    if (!target) return inv.reject(target.error());
    auto payload = optional_arg<nlohmann::json>(inv, "payload", any);
    if (!payload) return inv.reject(payload.error());
    std::optional<std::string> to;
    if (target->kind == EventTarget::Kind::Label) to = target->label;
    auto r = self->emit(*event, payload->value_or(nullptr), to);
    if (!r) return inv.reject(r.error());
    inv.resolve(nullptr);
  };
  commands["plugin:webview|create_webview_window"] = [=](Invocation inv) {
    auto options = required_arg<nlohmann::json>(inv, "options", any);
    if (!options) return inv.reject(options.error());
    auto config = window_config_from_options(*options);
    if (!config) return inv.reject(config.error());
    auto w = self->create_window(std::move(*config));
    if (!w) return inv.reject(w.error());
    inv.resolve(nullptr);
  };
}

// ---- serving pages ----

namespace {

void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
  GError* err = g_error_new_literal(g_quark_from_static_string("host-assets"), 404, message.c_str());
  webkit_uri_scheme_request_finish_error(request, err);
  g_error_free(err);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "/";
  auto assets = core->ctx.assets;
  if (!assets) return finish_with_error(request, "no assets");
  g_object_ref(request);
  // Decompression runs on the runtime; the answer goes back on the UI thread.
  auto self = core->shared_from_this();
  boost::asio::post(core->runtime->executor(), [self, request, assets, path] {
    auto served = std::make_shared<korvo::Result<ServedAsset>>(serve_asset(*assets, path));
    self->post_to_main([self, request, served] {
      if (!*served) {
        finish_with_error(request, served->error());
      } else {
        auto* body = new std::vector<std::uint8_t>(std::move((*served)->body));
        GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                                   [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                                   body);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
        webkit_uri_scheme_response_set_content_type(response, (*served)->mime_type.c_str());
        webkit_uri_scheme_response_set_status(response, 200, "OK");
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", (*served)->mime_type.c_str());
        const auto& sec = self->ctx.security;
        if ((*served)->mime_type == "text/html" && sec.csp) {
          std::string policy = *sec.csp;
          if (sec.modify_csp) {
            std::vector<std::string> sources = self->ctx.assets->script_hashes;
            if (auto it = self->ctx.assets->page_hashes.find((*served)->key); it != self->ctx.assets->page_hashes.end())
              sources.insert(sources.end(), it->second.begin(), it->second.end());
            policy = add_script_sources(policy, sources);
          }
          soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
        }
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
      }
      g_object_unref(request);
    });
  });
}

}  // namespace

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
  post_to_main([&] {
    auto r = create_startup_windows();
    if (r && setup) r = setup(app);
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
korvo::Result<Window> AppHandle::create_window(WindowConfig config) const {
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
bool AppHandle::manage_any(std::type_index type, std::shared_ptr<void> value) const {
  std::lock_guard lock(core_->mu);
  return core_->state.emplace(type, std::move(value)).second;
}
void* AppHandle::state_any(std::type_index type) const {
  std::lock_guard lock(core_->mu);
  auto it = core_->state.find(type);
  return it == core_->state.end() ? nullptr : it->second.get();
}
void AppHandle::missing_state(const char* type) {
  std::cerr << "state of type " << type << " was requested but never registered" << std::endl;
  std::abort();
}
void AppHandle::run_on_main_erased(const std::function<void()>& fn) const {
  if (!core_->call_on_main(fn)) throw std::runtime_error(detail::kLoopEnded);
}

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

// ---- invocations ----

Invocation::Invocation(std::string command, nlohmann::json args, std::optional<std::vector<std::uint8_t>> bytes,
                       std::string window_label, AppHandle app, std::shared_ptr<detail::Reply> reply)
    : command_(std::move(command)),
      args_(std::move(args)),
      bytes_(std::move(bytes)),
      window_label_(std::move(window_label)),
      app_(std::move(app)),
      reply_(std::move(reply)) {}
Invocation::Invocation(Invocation&&) noexcept = default;
Invocation& Invocation::operator=(Invocation&& o) noexcept {
  if (this != &o) {
    if (reply_ && !answered()) reject("Command " + command_ + " was dropped without an answer");
    command_ = std::move(o.command_);
    args_ = std::move(o.args_);
    bytes_ = std::move(o.bytes_);
    window_label_ = std::move(o.window_label_);
    app_ = std::move(o.app_);
    reply_ = std::move(o.reply_);
  }
  return *this;
}
Invocation::~Invocation() {
  if (reply_ && !answered()) reject("Command " + command_ + " was dropped without an answer");
}

namespace {
void answer(const std::shared_ptr<detail::Reply>& reply, std::string envelope) {
  if (!reply) return;
  {
    std::lock_guard lock(reply->mu);
    if (reply->answered) return;
    reply->answered = true;
  }
  auto core = reply->core.lock();
  if (!core) return;
  if (core->on_main())
    reply->send(true, std::move(envelope));
  else
    core->post_to_main([reply, envelope = std::move(envelope)]() mutable { reply->send(true, std::move(envelope)); });
}
}  // namespace

void Invocation::resolve(nlohmann::json value) {
  answer(reply_, detail::dump(nlohmann::json{{"ok", true}, {"v", std::move(value)}}));
}
void Invocation::resolve(RawJson value) {
  // The text goes into the answer envelope as it stands; it must be exactly one value.
  if (!detail::is_json_value(value.text())) return reject("Command " + command_ + " answered with invalid JSON");
  std::string envelope = R"({"ok":true,"v":)";
  envelope += value.text();
  envelope += '}';
  answer(reply_, std::move(envelope));
}
void Invocation::reject(std::string message) {
  answer(reply_, detail::dump(nlohmann::json{{"ok", false}, {"e", std::move(message)}}));
}
void Invocation::respond(korvo::Result<nlohmann::json> result) {
  if (result)
    resolve(std::move(result).value());
  else
    reject(std::move(result).take_error());
}
void Invocation::respond(korvo::Result<RawJson> result) {
  if (result)
    resolve(std::move(result).value());
  else
    reject(std::move(result).take_error());
}
bool Invocation::answered() const {
  if (!reply_) return true;
  std::lock_guard lock(reply_->mu);
  return reply_->answered;
}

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

int Builder::run(Context context) {
  auto core = std::make_shared<detail::AppCore>(std::move(context), s_->args);
  int code = core->run(s_->plugins, std::move(s_->invoke), std::move(s_->setup), std::move(s_->window_hooks));
  return code;
}

int Builder::run(std::function<Context()> make) {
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
  if (rc != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << std::endl;
    return kFatalExitCode;
  }
  pthread_join(thread, nullptr);
  if (!job.ctx) {
    if (!job.failure.empty()) std::cerr << job.failure << std::endl;
    std::cerr << "the generated application context failed during its creation" << std::endl;
    return kFatalExitCode;
  }
  return run(std::move(*job.ctx));
}

}  // namespace host
