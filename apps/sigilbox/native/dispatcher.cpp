/*
 * Maps each command name the page may invoke to a native function and the page-argument keys it
 * reads, and turns that table into the single handler every invocation goes through. Names must
 * match exactly. Besides page arguments, CommandCall::inject supplies the application handle or
 * the WebSocketManager from the call's application instead of from the page.
 */
#include "dispatcher.h"

#include "host/args.h"
#include "windows.h"

namespace sigilbox {
namespace {

using Row = host::commands::Row<CommandCall>;
using host::commands::task_command;

// Adapts retry_connection to a command: its error text goes to the page as is, and since success
// has no data to report, the page gets the JSON value null.
CommandTask retry_connection_command(WebSocketManager manager) {
  auto r = co_await retry_connection(std::move(manager));
  if (!r) co_return korvo::error(r.error());
  co_return host::RawJson(std::string("null"));
}

}  // namespace

const std::vector<Row>& command_table() {
  // Built once on first use and shared by every later call. Keys are listed as the page sends
  // them, and a refusal names the first failing key, so select_korvo_distributor called with no
  // arguments names profileName. The names sent to the service can differ: certPath and pass reach
  // it as certificatePath and password.
  static const std::vector<Row> rows = {
      task_command<CommandCall, &get_profiles>("get_profiles"),
      task_command<CommandCall, &get_duid_list>("get_duid_list"),
      task_command<CommandCall, &set_active_profile>("set_active_profile", "profileName"),
      task_command<CommandCall, &get_selected_profile_certificate_infos>("get_selected_profile_certificate_infos",
                                                                         "profileName"),
      task_command<CommandCall, &delete_profile>("delete_profile", "profileName"),
      task_command<CommandCall, &delete_distributor_key1>("delete_distributor_key1", "profileName"),
      task_command<CommandCall, &delete_distribution_key_file2>("delete_distribution_key_file2", "profileName"),
      task_command<CommandCall, &get_certificate_infos>("get_certificate_infos", "certPath", "pass"),
      task_command<CommandCall, &validate_distribution_key_file>("validate_distribution_key_file", "keyFilePath",
                                                                 "password"),
      task_command<CommandCall, &add_distribution_key_file>("add_distribution_key_file", "profileName",
                                                            "keyFilePath", "password"),
      task_command<CommandCall, &select_korvo_distributor>("select_korvo_distributor", "profileName",
                                                           "distributorVersion", "distributorType"),
      task_command<CommandCall, &import_certificate>("import_certificate", "profileName", "certLocation",
                                                     "password", "korvoCa"),
      task_command<CommandCall, &add_profile>("add_profile", "profileName", "caCertLocations", "certLocations",
                                              "pwdLocations"),
      task_command<CommandCall, &generate_korvo_cert>("generate_korvo_cert", "profileName", "authorName",
                                                      "organization", "department", "state", "city", "country",
                                                      "password", "version", "distributorType"),
      task_command<CommandCall, &generate_brevane_cert>("generate_brevane_cert", "profileName", "authorName",
                                                        "organization", "department", "state", "city", "country",
                                                        "privilege", "password", "duidList", "certificateType"),
      task_command<CommandCall, &read_duid_list_file>("read_duid_list_file", "path"),
      task_command<CommandCall, &retry_connection_command>("retry_connection"),
      task_command<CommandCall, &create_certificate_window>("create_certificate_window"),
      task_command<CommandCall, &enlarge_window>("enlarge_window"),
      task_command<CommandCall, &shrink_window>("shrink_window"),
  };
  return rows;
}

bool invoke_dispatch(host::Invocation& invocation) {
  // The handler is built from the table once; a name absent from it, such as Get_profiles, comes
  // back to the page as not found.
  static const host::InvokeHandler handler = host::commands::invoke_handler(command_table());
  return handler(invocation);
}

// Refused as an invalid argument named appHandle when the call carries no application.
korvo::Result<host::AppHandle> CommandCall::inject(std::type_identity<host::AppHandle>) const {
  if (!app) return korvo::error(host::invalid_args(command, "appHandle", "no application handle"));
  return *app;
}

// Looks the WebSocketManager up in the application's managed state; a missing application and an
// unmanaged manager both give the same wsManager refusal.
korvo::Result<WebSocketManager> CommandCall::inject(std::type_identity<WebSocketManager>) const {
  WebSocketManager* manager = app ? app->try_state<WebSocketManager>() : nullptr;
  if (manager == nullptr) {
    return korvo::error(host::invalid_args(command, "wsManager", "the WebSocketManager is not managed by the host"));
  }
  return *manager;
}

}  // namespace sigilbox
