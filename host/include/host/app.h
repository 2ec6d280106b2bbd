#pragma once
// The desktop host as programs see it: a builder with plug-ins, one invoke
// handler, a setup hook and a window-event hook; an application handle to
// emit events, find windows, keep managed state and reach the runtime; and
// invocations answered exactly once. No desktop toolkit types appear here:
// every window operation is carried out on the UI thread by the host, and may
// be called from any thread.

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "host/context.h"
#include "host/runtime.h"
#include "korvo/result.h"

namespace host {

namespace detail {
class AppCore;
struct WindowRef;
struct Reply;
}  // namespace detail

class AppHandle;

// A JSON value already written as text by the caller, delivered to the page
// byte for byte: the page parses it, so object keys keep the writer's order
// (an nlohmann::json value sorts them). The host checks that the text is one
// well-formed JSON value before it goes out.
class RawJson {
 public:
  // Takes a std::string only: a braced list such as {{"key", 1}} never turns
  // into a RawJson, so emit(event, {{"key", 1}}) keeps meaning a JSON object.
  template <typename S>
    requires std::same_as<std::remove_cvref_t<S>, std::string>
  explicit RawJson(S&& text) : text_(std::forward<S>(text)) {}

  const std::string& text() const& { return text_; }
  std::string take() && { return std::move(text_); }

 private:
  std::string text_;
};

struct PhysicalPosition {
  std::int32_t x = 0, y = 0;
};
struct PhysicalSize {
  std::uint32_t width = 0, height = 0;
};

// What happened to a window, handed to window-event hooks on the UI thread.
struct WindowEvent {
  enum class Kind { Resized, Moved, CloseRequested, Destroyed, Focused, Unfocused, ScaleFactorChanged };
  Kind kind;
  PhysicalSize size{};          // Resized
  PhysicalPosition position{};  // Moved
  double scale_factor = 1.0;    // ScaleFactorChanged

  // For CloseRequested: keeps the window open. Other hooks still run.
  void prevent_close() const { *prevented_ = true; }
  bool close_prevented() const { return *prevented_; }

  std::shared_ptr<bool> prevented_ = std::make_shared<bool>(false);
};

// A handle to one window. Copyable; it refers to the window by identity, so
// operations on a destroyed window fail with "window not found".
class Window {
 public:
  const std::string& label() const { return label_; }

  korvo::Result<void> show() const;
  korvo::Result<void> hide() const;
  korvo::Result<void> minimize() const;
  korvo::Result<void> unminimize() const;
  korvo::Result<void> maximize() const;
  korvo::Result<void> unmaximize() const;
  korvo::Result<bool> is_maximized() const;
  korvo::Result<bool> is_visible() const;
  korvo::Result<bool> is_decorated() const;
  korvo::Result<bool> is_resizable() const;
  korvo::Result<void> set_focus() const;
  korvo::Result<void> center() const;
  korvo::Result<void> set_title(std::string title) const;
  korvo::Result<std::string> title() const;
  // Inner size in logical pixels.
  korvo::Result<void> set_size(double width, double height) const;
  korvo::Result<void> set_position(double x, double y) const;  // logical
  korvo::Result<PhysicalPosition> outer_position() const;
  korvo::Result<PhysicalSize> outer_size() const;
  korvo::Result<PhysicalSize> inner_size() const;
  korvo::Result<double> scale_factor() const;
  // Asks the window to close: window-event hooks see CloseRequested and may
  // prevent it; otherwise the window is destroyed.
  korvo::Result<void> close() const;
  // Destroys the window without asking.
  korvo::Result<void> destroy() const;
  // Runs `fn` for every later event of this window, on the UI thread.
  void on_window_event(std::function<void(const Window&, const WindowEvent&)> fn) const;
  // Emits `event` to the listeners of this window's label only.
  korvo::Result<void> emit(std::string_view event, const nlohmann::json& payload) const;

 private:
  friend class detail::AppCore;
  Window(std::shared_ptr<detail::WindowRef> ref, std::string label)
      : ref_(std::move(ref)), label_(std::move(label)) {}
  std::shared_ptr<detail::WindowRef> ref_;
  std::string label_;
};

// Copyable handle to the running application; safe to use from any thread.
class AppHandle {
 public:
  // Emits to every window (listeners with any target, or a target naming the window).
  korvo::Result<void> emit(std::string_view event, const nlohmann::json& payload) const;
  // The same with a payload written by the caller; fails, emitting nothing,
  // when the text is not one JSON value.
  korvo::Result<void> emit(std::string_view event, RawJson payload) const;
  // Emits to the listeners of the windows labelled `label` only.
  korvo::Result<void> emit_to(std::string_view label, std::string_view event,
                              const nlohmann::json& payload) const;
  korvo::Result<void> emit_to(std::string_view label, std::string_view event, RawJson payload) const;

  std::optional<Window> get_window(std::string_view label) const;
  std::vector<Window> windows() const;
  // Creates a window at run time; fails when the label is in use.
  korvo::Result<Window> create_window(WindowSettings config) const;

  // Ends the event loop; the process exits with `code`. From any thread.
  void exit(int code) const;

  // Managed state, one value per type, registered once: false when a value of
  // this type is already registered (the new value is dropped).
  template <typename T>
  bool manage(T value) const {
    return manage_any(std::type_index(typeid(T)), std::make_shared<T>(std::move(value)));
  }
  // The registered value of type T, or nullptr.
  template <typename T>
  T* try_state() const {
    return static_cast<T*>(state_any(std::type_index(typeid(T))));
  }
  // The registered value of type T; aborts when none is registered.
  template <typename T>
  T& state() const {
    T* p = try_state<T>();
    if (!p) missing_state(typeid(T).name());
    return *p;
  }

  Runtime& runtime() const;
  const Context& context() const;
  std::vector<std::string> args() const;  // the process arguments, program path first

  // Runs `fn` on the UI thread and waits for its result (runs at once when
  // already there). Never call it from the UI thread while holding a lock a
  // UI-thread task needs.
  template <typename F>
  auto run_on_main(F fn) const -> decltype(fn()) {
    using R = decltype(fn());
    if constexpr (std::is_void_v<R>) {
      run_on_main_erased([&] { fn(); });
    } else {
      std::optional<R> out;
      run_on_main_erased([&] { out.emplace(fn()); });
      return std::move(*out);
    }
  }
  bool on_main_thread() const;

 private:
  friend class detail::AppCore;
  friend class App;
  explicit AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
  bool manage_any(std::type_index type, std::shared_ptr<void> value) const;
  void* state_any(std::type_index type) const;
  [[noreturn]] static void missing_state(const char* type);
  void run_on_main_erased(const std::function<void()>& fn) const;
  std::shared_ptr<detail::AppCore> core_;
};

// One IPC call from a page. Move-only. Answer it exactly once with resolve,
// reject or respond, from any thread; later answers are ignored. A handled
// invocation dropped without an answer is rejected with "Command {name} was
// dropped without an answer" so that the page's promise settles.
class Invocation {
 public:
  Invocation(Invocation&&) noexcept;
  Invocation& operator=(Invocation&&) noexcept;
  ~Invocation();

  const std::string& command() const { return command_; }
  // The arguments object; an empty object when the call carried raw bytes.
  const nlohmann::json& args() const { return args_; }
  // The raw bytes payload, when the page sent one instead of an object.
  const std::optional<std::vector<std::uint8_t>>& bytes() const { return bytes_; }
  // Label of the window whose page made the call (never taken from the message).
  const std::string& window_label() const { return window_label_; }
  const std::string& webview_label() const { return window_label_; }
  const AppHandle& app() const { return app_; }
  std::optional<Window> window() const { return app_.get_window(window_label_); }

  void resolve(nlohmann::json value);
  // Resolves with a value written by the caller, sent as it stands; a text
  // that is not one JSON value rejects the call with "Command {name}
  // answered with invalid JSON" instead.
  void resolve(RawJson value);
  void reject(std::string message);
  void respond(korvo::Result<nlohmann::json> result);
  void respond(korvo::Result<RawJson> result);
  bool answered() const;

 private:
  friend class detail::AppCore;
  Invocation(std::string command, nlohmann::json args, std::optional<std::vector<std::uint8_t>> bytes,
             std::string window_label, AppHandle app, std::shared_ptr<detail::Reply> reply);
  std::string command_;
  nlohmann::json args_;
  std::optional<std::vector<std::uint8_t>> bytes_;
  std::string window_label_;
  AppHandle app_;
  std::shared_ptr<detail::Reply> reply_;
};

// The program's invoke handler: true when it took the call (and answers it now
// or later), false for an unknown command (the host then answers
// "Command {name} not found"). Called on the UI thread.
using InvokeHandler = std::function<bool(Invocation&)>;
// A plug-in command; it must answer the invocation.
using CommandHandler = std::function<void(Invocation)>;

// A host command's call as the command gate sees it.
struct CommandCall {
  std::string_view key;            // "plugin:<name>|<command>"
  std::string_view window_label;
  std::string_view webview_label;
  std::string_view origin;         // "<scheme>://localhost" for the program's own pages
  bool local = true;               // the page is one of the program's own
  const nlohmann::json* args = nullptr;
};
// Admits (ok) or refuses (error text sent to the page) one host command.
using CommandGate = std::function<korvo::Result<void>(const CommandCall&)>;

// The application while it is being set up: plug-ins and the setup hook see it.
class App {
 public:
  AppHandle handle() const { return handle_; }
  Runtime& runtime() const { return handle_.runtime(); }
  const Context& context() const { return handle_.context(); }
  template <typename T>
  bool manage(T value) const {
    return handle_.manage(std::move(value));
  }
  template <typename T>
  T& state() const {
    return handle_.state<T>();
  }

  // Plug-ins: a host command under `key` ("plugin:<name>|<command>"); false
  // when the key is taken.
  bool register_command(std::string key, CommandHandler handler) const;
  // Plug-ins: a page script run after the host bootstrap in every page.
  void add_page_script(std::string script) const;
  // The gate consulted before every host command; without one every host
  // command is admitted.
  void set_command_gate(CommandGate gate) const;
  // Plug-ins, during initialisation: end start-up now; run() returns `code`
  // before any window opens.
  void exit(int code) const;

 private:
  friend class detail::AppCore;
  explicit App(AppHandle h) : handle_(std::move(h)) {}
  AppHandle handle_;
};

struct Plugin {
  std::string name;
  std::function<korvo::Result<void>(App&)> init;
};

// The single-instance plug-in: a second launch with the same identifier hands
// its arguments (program path first) and working directory to the running
// instance, whose `callback` runs on the UI thread, and exits with code 0.
Plugin single_instance(std::function<void(AppHandle, std::vector<std::string> args, std::string cwd)> callback);

class Builder {
 public:
  Builder();
  Builder(Builder&&) noexcept;
  ~Builder();

  // Plug-ins are initialised in registration order before any window exists.
  Builder& plugin(Plugin p);
  Builder& invoke_handler(InvokeHandler fn);
  Builder& setup(std::function<korvo::Result<void>(App&)> fn);
  Builder& on_window_event(std::function<void(const Window&, const WindowEvent&)> fn);
  // The process arguments (program path first); defaults to none. "--automation"
  // lets WebKitWebDriver drive the windows.
  Builder& args(int argc, char** argv);

  // Builds the host and runs the event loop on this thread until the last
  // window closes or exit() is called; returns the exit code. Fatal start-up
  // failures print their line to standard error and return 101.
  int run(Context context);

  // Builds the context by calling `make` on a thread with an 8 MiB stack
  // first, then runs as above. A failure to create the thread, or an
  // exception out of `make`, prints its line and returns 101.
  int run(std::function<Context()> make);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// The exit code of every fatal start-up path.
inline constexpr int kFatalExitCode = 101;

}  // namespace host
