/*
 * Maps command names from the window to the functions that run them. `command_table` builds its
 * list of rows once, on first use. `dispatch_command` builds one handler from that table, also
 * once, and passes each invocation to it; the handler's boolean is returned unchanged.
 * `json_answer` turns a JSON value into the compact text answer the commands send back.
 */
#include "dispatcher.h"

#include "korvo/json/codec.h"
#include "model/records.h"

namespace stowline {
namespace {

using Command = host::commands::Row<CommandCall>;

// Both helpers only fix `CommandCall` as the row type. `keys` name the invocation arguments a row
// reads, such as "packageId" for `install_package`.
template <auto Body, typename... Keys>
Command inline_command(std::string_view name, Keys... keys) {
  return host::commands::inline_command<CommandCall, Body>(name, keys...);
}

// Used for bodies that return `CommandTask`; `inline_command` covers the remaining rows.
template <auto Body, typename... Keys>
Command task_command(std::string_view name, Keys... keys) {
  return host::commands::task_command<CommandCall, Body>(name, keys...);
}

}  // namespace

const std::vector<Command>& command_table() {
  // A static local, so the list is built once, on the first call, and the same vector is returned
  // on every later call.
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

bool dispatch_command(host::Invocation& invocation) {
  // Built once from the table on the first dispatch; later changes to the rows would not reach it.
  static const host::InvokeHandler handler = host::commands::invoke_handler(command_table());
  return handler(invocation);
}

host::RawJson json_answer(const nlohmann::json& value) {
  // Indent -1 gives single-line output. Non-ASCII text is kept as UTF-8 rather than escaped, and
  // invalid UTF-8 is replaced with U+FFFD instead of throwing.
  return host::RawJson{value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

}  // namespace stowline
