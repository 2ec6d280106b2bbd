// The gate, the command table and the installation of the built-in part.
#include "common.h"

#include "builtins.h"
#include "desktop.h"
#include "host/acl/texts.h"
#include "host/plugins/plugins.h"

namespace host::plugins {

namespace detail {

// Without an authority, every command is refused with the command_not_allowed text. Otherwise the
// caller, built from both labels and the page origin, is checked, and only the check's error is
// kept; its scope is dropped here.
korvo::Result<void> admit(const acl::Authority* authority, const CommandCall& call) {
  if (!authority) return korvo::error(acl::texts::command_not_allowed(call.key));
  const acl::Caller caller{call.window_label, call.webview_label, acl::PageOrigin{call.local, call.origin}};
  auto r = authority->check(call.key, caller);
  if (!r) return korvo::error(r.error());
  return {};
}

acl::FeatureScope scope_of(const acl::Authority* authority, const Invocation& inv) {
  if (!authority) return {};
  // Invocations reach commands only from the program's own pages.
  const acl::Caller caller{inv.window_label(), inv.webview_label(), acl::PageOrigin{}};
  auto r = authority->check(inv.command(), caller);
  // A missing authority or a refused check yields an empty scope.
  return r ? std::move(r).value() : acl::FeatureScope{};
}

acl::FeatureScope scope_of(const Invocation& inv) { return scope_of(inv.app().context().authority.get(), inv); }

// Adding an existing key replaces its handler, so the last add wins.
void CommandTable::add(std::string key, CommandHandler handler) {
  std::lock_guard lock(mu_);
  handlers_[std::move(key)] = std::move(handler);
}

// The handler is copied under the lock and run after the lock is released, so a handler may call
// add or dispatch without deadlocking on mu_.
void CommandTable::dispatch(Invocation inv) const {
  CommandHandler h;
  {
    std::lock_guard lock(mu_);
    if (auto it = handlers_.find(inv.command()); it != handlers_.end()) h = it->second;
  }
  if (!h) {
    std::string key = inv.command();
    // For example, an unknown plugin:fs|read_file answers "Command plugin:fs|read_file is not
    // supported by this host".
    return inv.reject(not_supported(key));
  }
  h(std::move(inv));
}

namespace {

// Marks an application whose built-in part is installed; holds the table.
struct Installed {
  std::shared_ptr<CommandTable> table;
};

void register_lookup(const App& app, const std::shared_ptr<CommandTable>& table, std::string key) {
  // False when the key is taken: the host (or an earlier plug-in) carries it.
  (void)app.register_command(std::move(key), [table](Invocation inv) { table->dispatch(std::move(inv)); });
}

}  // namespace

std::shared_ptr<CommandTable> install_builtins(const App& app) {
  // A second plug-in's call returns the table installed by the first.
  if (auto* done = app.handle().try_state<Installed>()) return done->table;
  auto table = std::make_shared<CommandTable>();
  // When manage refuses because an Installed is already held, that table is returned and the new
  // one is dropped before any gate or command is set up.
  if (!app.manage(Installed{table})) return app.handle().state<Installed>().table;

  std::shared_ptr<const acl::Authority> authority = app.context().authority;
  // The gate holds its own copy of the authority pointer, taken once at install.
  app.set_command_gate([authority](const CommandCall& call) { return admit(authority.get(), call); });
  if (authority) {
    // Every allowed key is registered up front, so a granted command nobody adds still reaches the
    // table and answers not_supported.
    for (const auto& [key, grants] : authority->grants().allowed) register_lookup(app, table, key);
  }
  // Presses are tracked before any command exists, so start_dragging has a press to use.
  track_pointer_presses();
  add_builtin_commands(app, *table);
  for (auto script : builtin_page_scripts()) app.add_page_script(std::string(script));
  return table;
}

// The handler joins the table before the key is registered. If the key was already registered from
// the grants, the registration is refused, but the existing forwarder reaches the same table, so
// the handler still runs.
void add_command(const App& app, std::string key, CommandHandler handler) {
  auto table = install_builtins(app);
  table->add(key, std::move(handler));
  register_lookup(app, table, std::move(key));
}

korvo::Result<std::string> text(const nlohmann::json& j) {
  // For example, a number answers "invalid type: number, expected a string".
  if (!j.is_string()) return korvo::error(std::string("invalid type: ") + j.type_name() + ", expected a string");
  return j.get<std::string>();
}

korvo::Result<bool> boolean(const nlohmann::json& j) {
  if (!j.is_boolean()) return korvo::error(std::string("invalid type: ") + j.type_name() + ", expected a boolean");
  return j.get<bool>();
}

korvo::Result<nlohmann::json> any(const nlohmann::json& j) { return j; }

// Each element must be an integer from 0 to 255. For example, [104, 105] becomes "hi", while
// [256], [-1] or [1.5] fails with the same text.
korvo::Result<std::string> byte_list(const nlohmann::json& j) {
  if (!j.is_array()) return korvo::error("expected a list of bytes");
  std::string out;
  out.reserve(j.size());
  for (const auto& b : j) {
    if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
      return korvo::error("expected a list of bytes");
    out.push_back(char(b.get<std::int64_t>()));
  }
  return out;
}

nlohmann::json to_byte_list(std::string_view bytes) {
  nlohmann::json out = nlohmann::json::array();
  // Iterating as unsigned char makes byte 0xFF come out as 255 rather than -1.
  for (unsigned char c : bytes) out.push_back(c);
  return out;
}

}  // namespace detail

Plugin builtins() {
  return Plugin{"builtins", [](App& app) -> korvo::Result<void> {
                  detail::install_builtins(app);
                  return {};
                }};
}

namespace detail {

korvo::Result<void> maximize_or_restore(const Window& w) {
  auto maximized = w.is_maximized();
  if (!maximized) return korvo::error(maximized.error());
  // The is_maximized error propagates; otherwise one of the two calls is made from the current
  // state.
  return *maximized ? w.unmaximize() : w.maximize();
}

}  // namespace detail

acl::DirectoryResolver app_directories(const Context& context) {
  return acl::xdg_directories(context.identifier, acl::process_environment());
}

}  // namespace host::plugins
