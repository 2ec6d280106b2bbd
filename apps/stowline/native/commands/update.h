#pragma once
// Steps of the SDK reset and update commands that other commands run as their own, and the
// variants of the timed commands that tests drive with shorter waits.

#include <cstdint>
#include <functional>
#include <string>

#include "commands.h"
#include "commands/service.h"

namespace stowline {

// The body of "/sdk-init": a forced reinstall for the platform this program runs on.
nlohmann::json sdk_init_body();

// The steps of `check_for_update`: whether the service reports an update, or the error text.
host::Task<korvo::Result<bool>> check_update_available();

// The steps of `update_tv_zip`: the service's message, or the error text.
host::Task<korvo::Result<std::string>> run_tv_zip_update();

// Resolves a host name and port to addresses: true when the system's resolver gave any answer.
using HostResolver = std::function<host::Task<bool>(std::string host, std::uint16_t port)>;
host::Task<bool> system_resolve(std::string host, std::uint16_t port);

CommandTask sdk_reset(UiHandle app, ServiceTimings timings);
CommandTask install_update(UiHandle app, ServiceTimings timings, HostResolver resolve);

}  // namespace stowline
