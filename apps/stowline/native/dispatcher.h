#pragma once
// stowline's invoke handler: the table of its 33 IPC commands, how their arguments are
// read from the page's arguments object, and which answer inline on the main thread and
// which run as tasks on the runtime.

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
#include "host/command_table.h"
#include "host/runtime.h"
#include "progress.h"

namespace host {
class Invocation;
}  // namespace host

namespace stowline {

// One call of a command, apart from the host that carried it.
struct CommandCall {
  std::string command;
  nlohmann::json args;                                // the arguments object
  std::optional<std::vector<std::uint8_t>> bytes;     // a raw payload instead of an object
  UiHandle app;
  std::function<void(CommandResult)> answer;          // called exactly once

  // Bodies that take a UiHandle get the running application.
  korvo::Result<UiHandle> inject(std::type_identity<UiHandle>) const { return app; }
};

// Starts a task on the runtime; nothing waits for it.
using Spawner = host::commands::Spawner;

// Runs the command `call` names: inline commands are answered before this returns, task
// commands are handed to `spawn`. False, with nothing answered, for a name that is not in
// the table (exact, case-sensitive comparison).
bool dispatch(CommandCall call, const Spawner& spawn);

// The host's invoke handler: the same, for an invocation of the running application.
bool dispatch_command(host::Invocation& invocation);

// The names of the table, in table order.
std::span<const std::string_view> command_names();

}  // namespace stowline
