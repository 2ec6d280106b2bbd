#pragma once
// The files this program's open dialogs handed back to its pages. A command
// that reads a file a page names reads it only when it is one of these, so a
// page can never make the program read a path the user did not choose.
// Thread-safe: the dialog records on the UI thread, commands ask from any.

#include <nlohmann/json.hpp>
#include <string>

namespace host::plugins {

// True when an open dialog handed `path` back, byte for byte.
bool was_chosen_in_open_dialog(const std::string& path);

// Records what an open dialog answered: a path, a list of paths, or null
// (cancelled, nothing recorded). "plugin:dialog|open" calls it with each answer.
void record_open_dialog_answer(const nlohmann::json& answer);

}  // namespace host::plugins
