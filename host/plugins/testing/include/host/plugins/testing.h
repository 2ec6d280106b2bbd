#pragma once
// The test seam of the plug-ins, only in host_plugins_testing (linked by
// test programs, never by the shipped ones): dialogs answer from a queue
// instead of opening, URLs handed to the default handler and window moves are
// recorded instead of carried out, and maximize toggles are recorded as well. Thread-safe.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace host::plugins::testing {

// The answer of the next dialog: null (cancelled), a path, a list of paths,
// or for a message box true / false. A dialog with no queued answer is
// cancelled (false for a message box).
void queue_dialog_answer(nlohmann::json answer);

// Every dialog shown so far, in order, as {"dialog": "open"|"save"|"message", ...request}.
nlohmann::json dialogs_shown();

// Every URL handed to the default handler, in order.
std::vector<std::string> launched_urls();

// The labels of the windows a move was started for, in order.
std::vector<std::string> window_moves();

// The labels of the windows whose maximize state was toggled, in order.
std::vector<std::string> maximize_toggles();

}  // namespace host::plugins::testing
