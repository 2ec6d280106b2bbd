#pragma once
// The bodies of stowline's 33 IPC commands, as the dispatcher (dispatcher.cpp) calls them.
//
// The dispatcher reads a command's arguments from the page's arguments object, in the
// order of the parameters below, and hands them over already typed; a body never sees a
// missing or mistyped argument. Bodies that take a UiHandle (ui_output.h) get the running
// application, through which they emit UI events and show notifications (never anything
// the page sent).
//
// Inline bodies run on the main thread before the dispatcher returns: keep them to reading
// the two discovery files or building a fixed answer. Every other body is a task on the
// host's runtime (host::Task = boost::asio::awaitable): one task per invocation, as many
// at once as the pages ask for, nothing shared between them. Wait with co_await
// (host::sleep_for, host::with_timeout), never with a blocking sleep.
//
// Answers: a body returns JSON text (host::RawJson) or an error text. The error text
// reaches the page unchanged as the rejection value of its call. Build the answer with
//   json_answer(value)                           a JSON value (object keys in sorted order),
//   host::RawJson{korvo::json::to_text(record)}  a record or a list of records through the
//                                                record codec's writer (declared key order).
//
// Helpers commands share live in ui_output.h: "progress" events (ProgressEvent,
// emit_progress, emit_progress_event), other UI events (emit_event), notifications
// (send_notification, title kNotificationTitle) and whole-line trace output (trace_line
// for standard output, error_line for standard error).
//
// The bodies live in commands/, one file per group of commands; define each with exactly
// the signature declared here, in namespace stowline.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "host/app.h"
#include "host/runtime.h"
#include "korvo/result.h"
#include "ui_output.h"

namespace stowline {

struct RepositoryConfig;  // model/records.h

using CommandResult = korvo::Result<host::RawJson>;
using CommandTask = host::Task<CommandResult>;

// The compact JSON text of a value ("\"text\"" for a string, "true", "12346", ...).
host::RawJson json_answer(const nlohmann::json& value);

// ---- answered inline, on the main thread ----------------------------------------------
CommandResult initialize_sdk();
CommandResult get_server_port();
CommandResult get_connection_info();
// Both arguments are required by the command table but not used.
CommandResult get_template_apps(std::string app_type, std::string version);

// ---- installed packages -----------------------------------------------------------------
CommandTask get_installed_packages();

// ---- SDK versions and status ------------------------------------------------------------
CommandTask get_sdk_status();
CommandTask get_sdk_path();
CommandTask get_available_sdk_versions();
CommandTask get_available_platform_versions(std::string profile);
CommandTask get_available_platform_versions_with_status();

// ---- SDK install and uninstall ----------------------------------------------------------
CommandTask install_sdk(UiHandle app, std::optional<std::string> version,
                        std::optional<std::string> label);
CommandTask uninstall_sdk(UiHandle app, std::optional<std::string> version,
                          std::optional<std::string> label);

// ---- SDK reset and update ---------------------------------------------------------------
CommandTask sdk_reset(UiHandle app);
CommandTask check_for_update();
CommandTask install_update(UiHandle app);
CommandTask update_tv_zip();

// ---- package operations -----------------------------------------------------------------
CommandTask install_package(UiHandle app, std::string package_id);
CommandTask update_package(UiHandle app, std::string package_id);
CommandTask remove_package(UiHandle app, std::string package_id);

// ---- repository configuration -----------------------------------------------------------
CommandTask get_repository_config();
CommandTask set_repository_config(RepositoryConfig config);
CommandTask reset_repository_config();
CommandTask validate_repository_config();
CommandTask apply_repository_url(UiHandle app, std::string korvo_url, std::string tv_url);

// ---- extension SDKs ---------------------------------------------------------------------
CommandTask get_extension_sdk_data();
CommandTask add_extension_sdk(std::string name, std::string repository);
CommandTask modify_extension_sdk(std::string id, std::string name, std::string repository);
CommandTask remove_extension_sdk(std::string id);
CommandTask toggle_extension_sdk_activation(std::string id, bool activate);
CommandTask refresh_extension_sdk();

// ---- extension packages -----------------------------------------------------------------
CommandTask get_extension_sdk_packages();
CommandTask install_extension_package(UiHandle app, std::string package_id);
CommandTask uninstall_extension_package(UiHandle app, std::string package_id);

}  // namespace stowline
