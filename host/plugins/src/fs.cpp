// The file-system plug-in: existence, reading files and directories and
// making directories, each inside the file-system scope.
#include <boost/asio/post.hpp>

#include "common.h"
#include "fs_ops.h"
#include "host/args.h"
#include "host/plugins/plugins.h"

namespace host::plugins {

namespace {

using json = nlohmann::json;
using Op = std::function<korvo::Result<json>(const acl::PathScope&, const std::string&, const json& options)>;

// Registers one command taking {path, options}; it runs on the runtime, away
// from the UI thread, against the scope of the call.
void add_fs(const App& app, const acl::DirectoryResolver& dirs, const char* name, Op op) {
  // Arguments are read and validated on the calling thread; only the operation itself is posted to
  // the runtime.
  detail::add_command(app, acl::command_key("fs", name), [dirs, op = std::move(op)](Invocation inv) {
    auto path = required_arg<std::string>(inv, "path", detail::text);
    if (!path) return inv.reject(path.error());
    auto options = optional_arg<json>(inv, "options", detail::any);
    if (!options) return inv.reject(options.error());
    // Absent options become an empty object; a non-object such as a list is rejected.
    json o = options->value_or(json::object());
    if (!o.is_object()) return inv.reject(invalid_args(inv.command(), "options", "expected an object"));
    // A null baseDir counts as absent.
    if (o.contains("baseDir") && !o["baseDir"].is_null())
      return inv.reject(invalid_args(inv.command(), "options", "`baseDir` is not supported: give an absolute path"));
    // The scope is built before the post and moved into the task, so the operation sees the scope
    // of this call.
    acl::PathScope scope(detail::scope_of(inv), dirs);
    auto& runtime = inv.app().runtime();
    // The invocation moves into the posted task, which answers with the op's result or error.
    boost::asio::post(runtime.executor(), [inv = std::move(inv), scope = std::move(scope), path = *path,
                                           o = std::move(o), op]() mutable { inv.respond(op(scope, path, o)); });
  });
}

}  // namespace

Plugin fs() {
  return Plugin{"fs", [](App& app) -> korvo::Result<void> {
                  // The app's directories are resolved once at registration and copied into each
                  // command.
                  const auto dirs = app_directories(app.context());
                  // These ops ignore `options`; only mkdir reads from it.
                  add_fs(app, dirs, "exists", [](auto& s, auto& p, auto&) { return detail::fs_exists(s, p); });
                  add_fs(app, dirs, "read_file", [](auto& s, auto& p, auto&) { return detail::fs_read_file(s, p); });
                  add_fs(app, dirs, "read_text_file",
                         [](auto& s, auto& p, auto&) { return detail::fs_read_text_file(s, p); });
                  add_fs(app, dirs, "read_dir", [](auto& s, auto& p, auto&) { return detail::fs_read_dir(s, p); });
                  add_fs(app, dirs, "mkdir", [](auto& s, auto& p, const json& o) -> korvo::Result<json> {
                    // Absent or null `recursive` means false; any other non-boolean, such as
                    // "yes", is rejected before touching the disk.
                    auto recursive = o.find("recursive");
                    if (recursive != o.end() && !recursive->is_null() && !recursive->is_boolean())
                      return korvo::error("invalid `recursive`: expected a boolean");
                    return detail::fs_mkdir(s, p, recursive != o.end() && recursive->is_boolean() && recursive->get<bool>());
                  });
                  return {};
                }};
}

}  // namespace host::plugins
