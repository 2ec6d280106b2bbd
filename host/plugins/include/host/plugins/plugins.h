#pragma once
// The host's plug-ins and its built-in commands, as programs register them.
//
//   host::Builder b;
//   b.plugin(host::single_instance(...))
//    .plugin(host::plugins::notification())
//    .plugin(host::plugins::opener())
//    .plugin(host::plugins::dialog());
//
// Every plug-in here also installs, once, the host's built-in part: the
// command gate fed from the context's runtime authority (deny by default), the
// window, webview and application commands, the drag regions, and the answer
// "Command {name} is not supported by this host" for a granted command that
// this host does not carry. A program that registers none of them can add
// `builtins()` alone.
//
// No command here runs a shell or builds a command line from page input.

#include <string_view>

#include "host/acl/directories.h"
#include "host/app.h"
#include "korvo/result.h"

namespace host::plugins {

Plugin builtins();
Plugin notification();  // "plugin:notification|notify" (and "show")
Plugin opener();        // "plugin:opener|open_url": the opener scope first, then the desktop's default handler
Plugin dialog();        // "plugin:dialog|open", "save", "message"; what "open" hands back is recorded (chosen_files.h)
Plugin http();          // "plugin:http|fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"
Plugin fs();            // "plugin:fs|exists", "read_file", "read_text_file", "mkdir", "read_dir"
Plugin websocket();     // "plugin:websocket|connect", "send"

// Shows one desktop notification with this title and body and nothing else,
// under the program's product name. From any thread; blocks while the
// notification service answers. The error is the notification facility's own
// text (no notification service running, for one).
korvo::Result<void> notify(const AppHandle& app, std::string_view title, std::string_view body);

// The folders the scope variables stand for in this program: XDG base
// directories, the application's own ones named after its identifier.
// "$APPLOCALDATA/EBWebView" is where the pages' web data and cache live.
acl::DirectoryResolver app_directories(const Context& context);

// The attribute that marks an element as a drag region: a left-button press
// on the element itself (not on a child) moves the window, a double press
// toggles maximize. The value "false" switches it off.
inline constexpr std::string_view kDragRegionAttribute = "data-host-drag-region";

}  // namespace host::plugins
