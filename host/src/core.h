#pragma once
// The host's internals: the application core shared by every handle, and the
// per-window record. GTK and WebKit objects are touched on the UI thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <typeindex>
#include <utility>
#include <vector>

#include "host/app.h"
#include "events.h"

namespace host::detail {

class AppCore;
struct Reply;

using WindowHook = std::function<void(const Window&, const WindowEvent&)>;

struct WindowRef : std::enable_shared_from_this<WindowRef> {
  AppCore* owner = nullptr;  // UI-thread callbacks; outlived by the core
  std::weak_ptr<AppCore> core;
  std::string label;
  WindowSettings config;
  // UI thread only.
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* ucm = nullptr;
  std::vector<Listener> listeners;
  int last_width = -1, last_height = -1, last_x = INT32_MIN, last_y = INT32_MIN;
  // A close request on its way to the window (request_close) until it arrives: a
  // second request meanwhile is the same one.
  bool close_requested = false;
  // The calls its page made whose answer has not been handed to the page yet
  // (track_call, end_pending_calls).
  std::vector<std::weak_ptr<Reply>> pending_calls;
  std::atomic<bool> alive{true};

  std::mutex hooks_mu;
  std::vector<WindowHook> hooks;
};

// The shared answer slot of one invocation.
struct Reply {
  std::mutex mu;
  bool answered = false;
  // Hands the answer's text to the page. UI thread only, through finish_reply,
  // which runs it once; a call that ends without an answer drops it unrun.
  std::function<void(std::string json)> send;
  std::weak_ptr<AppCore> core;
  // Set while the call is being dispatched on the UI thread: an invocation
  // destroyed by an exception then leaves the answer to the dispatcher.
  std::atomic<bool> dispatching{false};
  std::atomic<bool> dropped_while_unwinding{false};
};

// Answers a call with {"ok":false,"e":message} unless it has its answer.
void reject_reply(const std::shared_ptr<Reply>& reply, std::string message);
// Runs the reply's send unless it has run or the call has ended; UI thread.
void finish_reply(Reply& reply, std::string json);
// Ends a call without an answer: it counts as answered from now on, and nothing
// reaches the page for it; UI thread.
void release_reply(Reply& reply);

// A window's calls, UI thread only. A call its page made is tracked until its
// answer is handed to the page; when the window goes, or shows another page, the
// calls still pending end and count as answered: an answer that comes later, from
// whatever thread, does nothing.
void track_call(WindowRef& w, const std::shared_ptr<Reply>& reply);
void end_pending_calls(WindowRef& w);

// Whether the window of `w` is still there and not going: its record alive, and its
// GTK window not being destroyed. UI thread.
bool window_stays(const WindowRef& w);

// A window is asked to close by the host (Window::close) and by its own page
// (window.close()), and the two can meet. One request at a time goes to the
// window: whether this one goes, which is not while one is on its way nor once the
// window has begun to go; and its arrival, which ends the request on its way (the
// window then goes, or stays when a hook keeps it open). UI thread.
bool close_request_goes(WindowRef& w);
void close_request_arrived(WindowRef& w);
// Sends `w` a close request, from the main loop, when close_request_goes (window.cpp).
void request_close(WindowRef& w);

// One argument of a function called in a page: its name and value.
using PageArgument = std::pair<const char*, GVariant*>;
// Calls, in the page of `view`, the function whose body is `body` with the named
// `arguments` (their values' floating references are taken here), in the script
// world `world` (null: the page's own); the answer is not awaited. Only plain values
// cross: the host keeps no object of the engine. UI thread.
void call_in_page(WebKitWebView* view, std::string_view body, std::initializer_list<PageArgument> arguments,
                  const char* world = nullptr);

class AppCore : public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(Context ctx, std::vector<std::string> args);
  ~AppCore();

  // Start-up, on the UI thread.
  int run(std::vector<Plugin>& plugins, InvokeHandler invoke,
          std::function<korvo::Result<void>(App&)> setup, std::vector<WindowHook> window_hooks);

  AppHandle handle() { return AppHandle(shared_from_this()); }
  // For host-side plug-ins: the native record behind a window handle (its
  // GTK objects are for the UI thread only; check `alive` there first).
  static std::shared_ptr<WindowRef> ref_of(const Window& w) { return w.ref_; }
  static std::shared_ptr<AppCore> core_of(const AppHandle& h) { return h.core_; }
  Window window_handle(const std::shared_ptr<WindowRef>& w) { return Window(w, w->label); }
  Invocation make_invocation(std::string command, nlohmann::json args,
                             std::optional<std::vector<std::uint8_t>> bytes, std::string label,
                             std::shared_ptr<Reply> reply) {
    return Invocation(std::move(command), std::move(args), std::move(bytes), std::move(label), handle(),
                      std::move(reply));
  }

  // Runs fn on the UI thread and waits; false when the loop has ended.
  bool call_on_main(const std::function<void()>& fn);
  // Queues fn on the UI thread without waiting.
  void post_to_main(std::function<void()> fn);
  bool on_main() const { return std::this_thread::get_id() == main_thread_; }

  // Windows.
  korvo::Result<Window> create_window(WindowSettings config);  // UI thread
  std::shared_ptr<WindowRef> find_window(std::string_view label);
  std::vector<std::shared_ptr<WindowRef>> all_windows();
  void window_destroyed(WindowRef* w);                          // UI thread
  void dispatch_window_event(WindowRef* w, const WindowEvent& e);  // UI thread

  // Events, from any thread.
  korvo::Result<void> emit(std::string_view event, const nlohmann::json& payload,
                           std::optional<std::string> to_label);
  // The same with a payload text the caller wrote; it must be one JSON value.
  korvo::Result<void> emit(std::string_view event, RawJson payload, std::optional<std::string> to_label);

  // IPC, UI thread. Whether `w` shows a page of the program's own origin, whose
  // messages are read; and a message of such a page taken as a call: the refusal it
  // gets at once when it is none (its text), or nothing (an answer comes by the
  // call's id, or, for a message not of the page's bridge, none at all).
  bool shows_own_page(const WindowRef& w) const;
  std::optional<std::string_view> handle_message(WindowRef* w, const std::string& text);

  void exit(int code);

  Context ctx;
  std::vector<std::string> args;
  bool automation = false;
  std::unique_ptr<Runtime> runtime;
  std::string scheme;  // e.g. "app-com-brevane-korvo-stowline"
  std::string origin;  // "<scheme>://localhost"

  // Registered during plug-in initialisation and setup.
  std::mutex mu;
  std::map<std::type_index, std::shared_ptr<void>> state;
  std::map<std::string, CommandHandler, std::less<>> commands;
  CommandGate gate;
  std::vector<std::string> page_scripts;
  std::optional<int> early_exit;

 private:
  friend void flush_events_cb(AppCore*);
  void flush_events();
  korvo::Result<void> queue_event(std::string_view event, std::string payload, std::optional<std::string> to_label);
  void register_core_commands();
  void dispatch(const std::string& label, Invocation& inv);
  void setup_web_context();
  korvo::Result<void> create_startup_windows();

  InvokeHandler invoke_;
  std::vector<WindowHook> window_hooks_;
  std::map<std::string, std::shared_ptr<WindowRef>, std::less<>> windows_;  // guarded by mu
  std::thread::id main_thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopped_{false};
  int exit_code_ = 0;
  bool quitting_ = false;
  std::string token_;
  WebKitWebContext* web_context_ = nullptr;
  GMainLoop* loop_ = nullptr;

  EventQueue events_;
};

// What calls from other threads get once the UI loop has stopped.
inline constexpr const char* kLoopEnded = "the event loop has ended";
// JSON text for pages: invalid UTF-8 in strings is replaced, never thrown on.
inline std::string dump(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
// The answer text of a call rejected with `message`: {"ok":false,"e":message}.
inline std::string rejection(std::string message) {
  return dump(nlohmann::json{{"ok", false}, {"e", std::move(message)}});
}

// Window creation and its GTK plumbing (window.cpp).
korvo::Result<std::shared_ptr<WindowRef>> build_native_window(AppCore& core, WebKitWebContext* web_context,
                                                              const WindowSettings& config, const std::string& token);
// The page bootstrap with its init object filled in.
std::string bootstrap_script(const std::string& token, const std::string& label);
// The script-message channel name.
inline constexpr const char* kIpcHandler = "__host_ipc";
// A page's script message on that channel, for the WindowRef in `data` (ipc.cpp).
gboolean on_ipc_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data);
// Requests for the program's own URI scheme; `data` is the AppCore (scheme.cpp).
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);

}  // namespace host::detail
