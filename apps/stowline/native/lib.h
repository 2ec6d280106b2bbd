#pragma once
// stowline's start-up: the process entry, the host application with its plug-ins, the
// command dispatcher and the setup hook, and what a second launch does.

#include <string>
#include <vector>

#include "korvo/result.h"

namespace host {
class App;
class AppHandle;
}  // namespace host

namespace stowline {

// The process entry: runs the program and gives its exit code (101 for every fatal
// start-up failure, 0 for a second launch handed to the running instance).
int program_entry(int argc, char** argv);
// The program's main function: calls run and nothing else.
int app_main(int argc, char** argv);
// Builds the host application and runs its event loop until the last window closes.
int run(int argc, char** argv);

// The setup hook: registers the ConnectionRegistry as the one managed state and starts
// the event socket client. Never fails.
korvo::Result<void> setup_app(host::App& app);

// A second launch was handed over: show, restore and focus window "main", if it exists.
void on_second_instance(host::AppHandle app, std::vector<std::string> args, std::string cwd);

}  // namespace stowline
