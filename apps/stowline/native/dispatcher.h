#pragma once
// stowline's commands as the host dispatches them: the table of its 33 IPC commands, how
// their arguments are read from the page's arguments object, and which answer inline on
// the main thread and which run as tasks on the runtime; dispatch_command is the host's
// invoke handler made from the table (host/command_table.h).

#include <type_traits>
#include <vector>

#include "commands.h"
#include "host/command_table.h"
#include "ui_output.h"

namespace stowline {

// One call of a command. Bodies that take a UiHandle get the running application.
struct CommandCall : host::commands::Call<UiHandle> {
  korvo::Result<UiHandle> inject(std::type_identity<UiHandle>) const { return app; }
};

// The command table: every name the pages may invoke (exact, case-sensitive), its
// argument keys in reading order, and whether it answers inline or as a task.
const std::vector<host::commands::Row<CommandCall>>& command_table();

// The host's invoke handler: runs the command the invocation names (inline commands
// answer before it returns); false, with the invocation left alone, for a name that is
// not in the table.
bool dispatch_command(host::Invocation& invocation);

}  // namespace stowline
