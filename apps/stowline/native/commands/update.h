#pragma once
// Steps of the SDK reset and update commands that other commands run as their own, and the
// variants of the timed commands that tests drive with shorter waits.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "commands.h"
#include "commands/service.h"

namespace stowline {

// The failures of the reset and init requests, as `sdk_reset` and `apply_repository_url`
// report them: "{text}: {client's description}" or "{... with status}: {status}".
inline constexpr std::string_view kResetStartFailed = "Failed to start SDK reset";
inline constexpr std::string_view kResetStartStatus = "Failed to start SDK reset with status";
inline constexpr std::string_view kInitFailed = "Failed to initialize SDK";
inline constexpr std::string_view kInitStatus = "Failed to initialize SDK with status";

// The body of "/sdk-init": a forced reinstall for the platform this program runs on.
nlohmann::json sdk_init_body();

// The steps of `check_for_update`: whether the service reports an update, or the error text.
host::Task<korvo::Result<bool>> check_update_available();

// The steps of `update_tv_zip`: the service's message, or the error text.
host::Task<korvo::Result<std::string>> run_tv_zip_update();

CommandTask sdk_reset(UiHandle app, ServiceTimings timings);
// `install_update` with its own limits and host name lookup (tests stall or fail lookups).
CommandTask install_update(UiHandle app, ServiceTimings timings, korvo::net::Lookup lookup);

}  // namespace stowline
