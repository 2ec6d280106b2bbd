#pragma once
// sigilbox's invoke handler: the table of its 19 IPC commands. Every command runs as a
// task on the runtime; the handler returns at once.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "host/app.h"
#include "host/command_table.h"
#include "websocket_manager.h"

namespace sigilbox {

// One call of a command, apart from the host that carried it.
struct CommandCall {
  std::string command;
  nlohmann::json args;                             // the arguments object
  std::optional<std::vector<std::uint8_t>> bytes;  // a raw payload instead of an object
  std::optional<host::AppHandle> app;              // none in tests without a host
  std::function<void(CommandResult)> answer;       // called exactly once

  // Values the host supplies: the application handle and the managed WebSocketManager.
  korvo::Result<host::AppHandle> inject(std::type_identity<host::AppHandle>) const;
  korvo::Result<WebSocketManager> inject(std::type_identity<WebSocketManager>) const;
};

// Starts the command `call` names as a task handed to `spawn`; false, with nothing
// answered, for a name that is not in the table (exact, case-sensitive comparison).
bool dispatch(CommandCall call, const host::commands::Spawner& spawn);

// The host's invoke handler: the same, for an invocation of the running application.
bool invoke_dispatch(host::Invocation& invocation);

// The names of the table, in table order.
std::span<const std::string_view> command_names();

}  // namespace sigilbox
