#include "dispatcher.h"

#include <memory>
#include <utility>

#include "host/app.h"
#include "host/command_table.h"
#include "korvo/json/codec.h"
#include "model/records.h"

namespace stowline {
namespace {

using Command = host::commands::Row<CommandCall>;

template <auto Body, typename... Keys>
Command inline_command(std::string_view name, Keys... keys) {
  return host::commands::inline_command<CommandCall, Body>(name, keys...);
}

template <auto Body, typename... Keys>
Command task_command(std::string_view name, Keys... keys) {
  return host::commands::task_command<CommandCall, Body>(name, keys...);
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

const Command* find_command(std::string_view name) { return host::commands::find(table(), name); }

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

bool dispatch(CommandCall call, const Spawner& spawn) { return host::commands::run(table(), std::move(call), spawn); }

bool dispatch_command(host::Invocation& invocation) {
  if (find_command(invocation.command()) == nullptr) return false;
  auto inv = std::make_shared<host::Invocation>(std::move(invocation));
  CommandCall call{inv->command(), inv->args(), inv->bytes(), UiHandle::of(inv->app()),
                   [inv](CommandResult r) { inv->respond(for_host(std::move(r))); }};
  host::Runtime& runtime = inv->app().runtime();
  return dispatch(std::move(call), [&runtime](host::Task<void> task) { runtime.spawn(std::move(task)); });
}

}  // namespace stowline
