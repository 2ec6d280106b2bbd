#include "dispatcher.h"

#include <array>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "host/app.h"
#include "host/args.h"
#include "korvo/json/codec.h"
#include "model/records.h"

namespace stowline {
namespace {

// ---- reading one argument ---------------------------------------------------------------
// Each argument type of the table: how it is read from the call.

korvo::Result<const nlohmann::json*> member_of(const CommandCall& call, std::string_view key) {
  if (call.bytes) {
    return korvo::error(host::invalid_args(call.command, key, host::detail::bytes_payload_cause(call.command, key)));
  }
  if (!call.args.is_object()) return static_cast<const nlohmann::json*>(nullptr);
  auto it = call.args.find(std::string(key));
  return it == call.args.end() ? nullptr : &*it;
}

// A required argument of type T: absent fails, null goes to the value reader (and fails).
template <typename T>
korvo::Result<T> required(const CommandCall& call, std::string_view key) {
  auto m = member_of(call, key);
  if (!m) return korvo::error(m.error());
  if (*m == nullptr) {
    return korvo::error(host::invalid_args(call.command, key, host::detail::missing_key_cause(call.command, key)));
  }
  auto v = korvo::json::from_value<T>(**m);
  if (!v) return korvo::error(host::invalid_args(call.command, key, v.error()));
  return v;
}

template <typename T>
struct ArgReader {
  static korvo::Result<T> read(const CommandCall& call, std::string_view key) { return required<T>(call, key); }
};

template <typename T>
struct ArgReader<std::optional<T>> {
  static korvo::Result<std::optional<T>> read(const CommandCall& call, std::string_view key) {
    auto m = member_of(call, key);
    if (!m) return korvo::error(m.error());
    if (*m == nullptr || (*m)->is_null()) return std::optional<T>();
    auto v = korvo::json::from_value<T>(**m);
    if (!v) return korvo::error(host::invalid_args(call.command, key, v.error()));
    return std::optional<T>(std::move(v).value());
  }
};

// ---- a body and its row -----------------------------------------------------------------

template <typename F>
struct BodyTraits;

template <typename R, typename... A>
struct BodyTraits<R (*)(A...)> {
  using Args = std::tuple<A...>;
  // Arguments the page sends; the application handle is not one of them.
  static constexpr std::size_t page_args = (0 + ... + (std::is_same_v<A, UiHandle> ? 0 : 1));
};

struct Command {
  std::string_view name;
  std::vector<std::string_view> keys;  // the page's argument keys, in table order
  void (*run)(const Command& self, CommandCall call, const Spawner& spawn);
};

// Reads the arguments of `Body` in table order; the first that fails ends the reading.
template <typename... A, std::size_t... I>
korvo::Result<std::tuple<A...>> read_args(const Command& cmd, const CommandCall& call,
                                          std::index_sequence<I...>) {
  std::tuple<std::optional<A>...> values;
  std::optional<std::string> failure;
  std::size_t next_key = 0;
  auto read_one = [&]<typename T>(std::optional<T>& slot) {
    if constexpr (std::is_same_v<T, UiHandle>) {
      slot.emplace(call.app);
    } else {
      auto r = ArgReader<T>::read(call, cmd.keys[next_key++]);
      if (!r) {
        failure = r.error();
        return false;
      }
      slot.emplace(std::move(r).value());
    }
    return true;
  };
  (void)read_one;  // commands without arguments read none
  (void)(read_one(std::get<I>(values)) && ...);
  if (failure) return korvo::error(std::move(*failure));
  return std::tuple<A...>(std::move(*std::get<I>(values))...);
}

template <auto Body>
korvo::Result<typename BodyTraits<decltype(Body)>::Args> read_args(const Command& cmd, const CommandCall& call) {
  using Args = typename BodyTraits<decltype(Body)>::Args;
  return [&]<typename... A>(std::tuple<A...>*) {
    return read_args<A...>(cmd, call, std::index_sequence_for<A...>{});
  }(static_cast<Args*>(nullptr));
}

template <auto Body>
void run_inline(const Command& self, CommandCall call, const Spawner&) {
  auto args = read_args<Body>(self, call);
  if (!args) return call.answer(korvo::error(args.error()));
  call.answer(std::apply(Body, std::move(args).value()));
}

template <auto Body>
host::Task<void> task_body(const Command& self, CommandCall call) {
  auto args = read_args<Body>(self, call);
  if (!args) {
    call.answer(korvo::error(args.error()));
    co_return;
  }
  call.answer(co_await std::apply(Body, std::move(args).value()));
}

template <auto Body>
void run_task(const Command& self, CommandCall call, const Spawner& spawn) {
  spawn(task_body<Body>(self, std::move(call)));
}

template <auto Body, typename... Keys>
Command inline_command(std::string_view name, Keys... keys) {
  static_assert(sizeof...(Keys) == BodyTraits<decltype(Body)>::page_args, "one key per page argument");
  return Command{name, {std::string_view(keys)...}, &run_inline<Body>};
}

template <auto Body, typename... Keys>
Command task_command(std::string_view name, Keys... keys) {
  static_assert(sizeof...(Keys) == BodyTraits<decltype(Body)>::page_args, "one key per page argument");
  return Command{name, {std::string_view(keys)...}, &run_task<Body>};
}

// The command table: every name the pages may invoke, its argument keys in reading order,
// and whether it answers inline or as a task.
const std::vector<Command>& table() {
  static const std::vector<Command> commands = {
      task_command<&get_installed_packages>("get_installed_packages"),
      inline_command<&initialize_sdk>("initialize_sdk"),
      inline_command<&get_server_port>("get_server_port"),
      inline_command<&get_connection_info>("get_connection_info"),
      inline_command<&get_template_apps>("get_template_apps", "appType", "version"),
      task_command<&get_sdk_status>("get_sdk_status"),
      task_command<&get_sdk_path>("get_sdk_path"),
      task_command<&get_available_sdk_versions>("get_available_sdk_versions"),
      task_command<&get_available_platform_versions>("get_available_platform_versions", "profile"),
      task_command<&get_available_platform_versions_with_status>("get_available_platform_versions_with_status"),
      task_command<&install_sdk>("install_sdk", "version", "label"),
      task_command<&uninstall_sdk>("uninstall_sdk", "version", "label"),
      task_command<&sdk_reset>("sdk_reset"),
      task_command<&check_for_update>("check_for_update"),
      task_command<&install_update>("install_update"),
      task_command<&update_tv_zip>("update_tv_zip"),
      task_command<&install_package>("install_package", "packageId"),
      task_command<&update_package>("update_package", "packageId"),
      task_command<&remove_package>("remove_package", "packageId"),
      task_command<&get_repository_config>("get_repository_config"),
      task_command<&set_repository_config>("set_repository_config", "config"),
      task_command<&reset_repository_config>("reset_repository_config"),
      task_command<&validate_repository_config>("validate_repository_config"),
      task_command<&apply_repository_url>("apply_repository_url", "korvoUrl", "tvUrl"),
      task_command<&get_extension_sdk_data>("get_extension_sdk_data"),
      task_command<&add_extension_sdk>("add_extension_sdk", "name", "repository"),
      task_command<&modify_extension_sdk>("modify_extension_sdk", "id", "name", "repository"),
      task_command<&remove_extension_sdk>("remove_extension_sdk", "id"),
      task_command<&toggle_extension_sdk_activation>("toggle_extension_sdk_activation", "id", "activate"),
      task_command<&refresh_extension_sdk>("refresh_extension_sdk"),
      task_command<&get_extension_sdk_packages>("get_extension_sdk_packages"),
      task_command<&install_extension_package>("install_extension_package", "packageId"),
      task_command<&uninstall_extension_package>("uninstall_extension_package", "packageId"),
  };
  return commands;
}

const Command* find_command(std::string_view name) {
  for (const Command& c : table()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// A command's answer as the host takes it: the body's text as it stands, so that a
// record's keys reach the page in declaration order.
korvo::Result<host::RawJson> for_host(CommandResult r) {
  if (!r) return korvo::error(std::move(r).take_error());
  return host::RawJson(std::move(r).value().text);
}

}  // namespace

JsonText json_answer(const nlohmann::json& value) {
  return JsonText{value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

std::span<const std::string_view> command_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const Command& c : table()) out.push_back(c.name);
    return out;
  }();
  return names;
}

bool dispatch(CommandCall call, const Spawner& spawn) {
  const Command* cmd = find_command(call.command);
  if (cmd == nullptr) return false;
  cmd->run(*cmd, std::move(call), spawn);
  return true;
}

bool dispatch_command(host::Invocation& invocation) {
  if (find_command(invocation.command()) == nullptr) return false;
  auto inv = std::make_shared<host::Invocation>(std::move(invocation));
  CommandCall call{inv->command(), inv->args(), inv->bytes(), UiHandle::of(inv->app()),
                   [inv](CommandResult r) { inv->respond(for_host(std::move(r))); }};
  host::Runtime& runtime = inv->app().runtime();
  return dispatch(std::move(call), [&runtime](host::Task<void> task) { runtime.spawn(std::move(task)); });
}

}  // namespace stowline
