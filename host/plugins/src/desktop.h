#pragma once
// The few places where the plug-ins touch the desktop: file dialogs, message
// boxes, the default URL handler and window moves. Two builds exist: the
// desktop one (GTK, GIO) for programs, and a test seam for test programs,
// chosen when the program is linked (host_plugins or
// host_plugins_testing) and never at run time.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/app.h"
#include "korvo/result.h"

namespace host::plugins::detail {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" for any
};

struct FileDialogRequest {
  bool save = false;
  std::string title;
  bool multiple = false;
  bool directory = false;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;
};

// The buttons of a message box: "Ok", "OkCancel" or "YesNo".
struct MessageRequest {
  std::string title;
  std::string message;
  std::string kind = "info";  // "info", "warning" or "error"
  std::string buttons = "Ok";
  std::optional<std::string> ok_label;
  std::optional<std::string> cancel_label;
};

nlohmann::json to_json(const FileDialogRequest& r);
nlohmann::json to_json(const MessageRequest& r);

using DialogDone = std::function<void(korvo::Result<nlohmann::json>)>;

// UI thread. `done` runs once, on the UI thread: null when cancelled, else a
// path, or a list of paths for a multiple choice.
void show_file_dialog(const FileDialogRequest& request, DialogDone done);
// UI thread. `done` runs once with true for Ok/Yes, false otherwise.
void show_message(const MessageRequest& request, DialogDone done);

// Hands a URL to the desktop's default handler; no shell is involved.
korvo::Result<void> launch_uri(const std::string& uri);

// UI thread: starts moving `window` with the pointer press that led to the call.
korvo::Result<void> begin_window_move(const Window& window);
// UI thread: maximizes the window, or restores it when it is maximized.
korvo::Result<void> toggle_window_maximize(const Window& window);
// UI thread, once: starts following pointer presses for begin_window_move.
void track_pointer_presses();

}  // namespace host::plugins::detail
