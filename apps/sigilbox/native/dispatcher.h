#pragma once
// sigilbox's commands as the host dispatches them: the table of its 20 IPC commands.
// Every command runs as a task on the runtime; invoke_dispatch, the host's invoke
// handler made from the table (host/command_table.h), returns at once.

#include <optional>
#include <type_traits>
#include <vector>

#include "commands.h"
#include "event_connection.h"
#include "host/app.h"
#include "host/command_table.h"

namespace sigilbox {

// One call of a command; without an application handle in tests without a host.
struct CommandCall : host::commands::Call<std::optional<host::AppHandle>> {
  // Values the host supplies: the application handle and the managed WebSocketManager.
  korvo::Result<host::AppHandle> inject(std::type_identity<host::AppHandle>) const;
  korvo::Result<WebSocketManager> inject(std::type_identity<WebSocketManager>) const;
};

// The command table: every name the pages may invoke (exact, case-sensitive) and its
// argument keys in reading order.
const std::vector<host::commands::Row<CommandCall>>& command_table();

// The host's invoke handler: starts the command the invocation names as a task; false,
// with the invocation left alone, for a name that is not in the table.
bool invoke_dispatch(host::Invocation& invocation);

}  // namespace sigilbox
