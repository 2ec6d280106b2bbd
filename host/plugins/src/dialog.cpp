// The dialog plug-in: open and save file choosers with named extension
// filters, and message boxes.
#include "common.h"
#include "desktop.h"
#include "host/args.h"
#include "host/plugins/chosen_files.h"
#include "host/plugins/plugins.h"

namespace host::plugins {

namespace detail {

using json = nlohmann::json;

// Builds the JSON the seam records for a file dialog; an absent default path becomes null rather
// than being left out.
json to_json(const FileDialogRequest& r) {
  json filters = json::array();
  for (const auto& f : r.filters) filters.push_back({{"name", f.name}, {"extensions", f.extensions}});
  return {{"title", r.title},   {"multiple", r.multiple}, {"directory", r.directory},
          {"filters", filters}, {"defaultPath", r.default_path ? json(*r.default_path) : json(nullptr)}};
}

json to_json(const MessageRequest& r) {
  return {{"title", r.title},
          {"message", r.message},
          {"kind", r.kind},
          {"buttons", r.buttons},
          {"okLabel", r.ok_label ? json(*r.ok_label) : json(nullptr)},
          {"cancelLabel", r.cancel_label ? json(*r.cancel_label) : json(nullptr)}};
}

namespace {

// Accepts only a list of {name: text, extensions: [text...]}; the first malformed filter or
// extension fails the whole list, and an empty list yields no filters.
korvo::Result<std::vector<FileFilter>> read_filters(const json& j) {
  if (!j.is_array()) return korvo::error("`filters` must be a list of {name, extensions}");
  std::vector<FileFilter> out;
  for (const auto& f : j) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
        !f["extensions"].is_array())
      return korvo::error("`filters` must be a list of {name, extensions}");
    FileFilter filter{f["name"].get<std::string>(), {}};
    for (const auto& e : f["extensions"]) {
      if (!e.is_string()) return korvo::error("a filter's extensions must be texts");
      filter.extensions.push_back(e.get<std::string>());
    }
    out.push_back(std::move(filter));
  }
  return out;
}

// Reads an optional member of type `check`; absent and null leave `out` alone.
template <typename T>
korvo::Result<void> member(const json& o, const char* key, bool (json::*check)() const noexcept, T& out) {
  // For title = "Hi" the optional is set to "Hi"; for title = 5 the error reads invalid `title`:
  // 5. `out` must be a std::optional, whose value_type names the type read.
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return {};
  if (!((*it).*check)()) return korvo::error(std::string("invalid `") + key + "`: " + it->dump());
  out = it->get<typename std::remove_reference_t<decltype(out)>::value_type>();
  return {};
}

korvo::Result<FileDialogRequest> file_request(const Invocation& inv, bool save) {
  // Static, so a reference to it stays valid when the page gives no `options`.
  static const json no_options = json::object();
  auto options = optional_arg<const json*>(inv, "options", json_in_place);
  if (!options) return korvo::error(options.error());
  const json& o = in_place_or(*options, no_options);
  if (!o.is_object()) return korvo::error(invalid_args(inv.command(), "options", "expected an object"));
  FileDialogRequest r;
  r.save = save;
  std::optional<std::string> title;
  std::optional<bool> multiple, directory;
  // The braced list calls all four readers, left to right, before the loop; the loop then reports
  // the first failure in that order, so a bad `title` is named even if `multiple` is also bad.
  for (auto result : {member(o, "title", &json::is_string, title), member(o, "defaultPath", &json::is_string, r.default_path),
                      member(o, "multiple", &json::is_boolean, multiple),
                      member(o, "directory", &json::is_boolean, directory)}) {
    if (!result) return korvo::error(invalid_args(inv.command(), "options", result.error()));
  }
  // Absent or null members fall back to an empty title and to false for multiple and directory.
  r.title = title.value_or("");
  r.multiple = multiple.value_or(false);
  r.directory = directory.value_or(false);
  // Null filters count as absent and leave the list empty.
  if (auto f = o.find("filters"); f != o.end() && !f->is_null()) {
    auto filters = read_filters(*f);
    if (!filters) return korvo::error(invalid_args(inv.command(), "options", filters.error()));
    r.filters = std::move(*filters);
  }
  return r;
}

korvo::Result<MessageRequest> message_request(const Invocation& inv) {
  // `message` is required; title, kind and buttons keep the values MessageRequest starts with
  // unless the page gives them.
  auto message = required_arg<std::string>(inv, "message", text);
  if (!message) return korvo::error(message.error());
  MessageRequest r;
  r.message = *message;
  for (auto [key, out] : {std::pair<const char*, std::string*>{"title", &r.title}, {"kind", &r.kind}, {"buttons", &r.buttons}}) {
    auto v = optional_arg<std::string>(inv, key, text);
    if (!v) return korvo::error(v.error());
    if (*v) *out = **v;
  }
  // Checked after the loop, so a value MessageRequest starts with is validated the same way as one
  // from the page; the comparison is case-sensitive, so "Info" fails.
  if (r.kind != "info" && r.kind != "warning" && r.kind != "error")
    return korvo::error(invalid_args(inv.command(), "kind", "expected info, warning or error"));
  if (r.buttons != "Ok" && r.buttons != "OkCancel" && r.buttons != "YesNo")
    return korvo::error(invalid_args(inv.command(), "buttons", "expected Ok, OkCancel or YesNo"));
  // An absent label overwrites the field with an empty optional, so labels are null in the
  // recorded JSON unless given.
  for (auto [key, out] : {std::pair<const char*, std::optional<std::string>*>{"okLabel", &r.ok_label},
                          {"cancelLabel", &r.cancel_label}}) {
    auto v = optional_arg<std::string>(inv, key, text);
    if (!v) return korvo::error(v.error());
    *out = *v;
  }
  return r;
}

// The dialog answers later; the invocation waits in the callback. What an open
// dialog hands back is recorded first: only those may a command read for a page.
DialogDone answer_with(Invocation inv, bool opened) {
  // The invocation moves into shared ownership, so every copy of the callback answers the same
  // one.
  auto held = std::make_shared<Invocation>(std::move(inv));
  return [held, opened](korvo::Result<json> r) {
    if (opened && r) record_open_dialog_answer(*r);
    held->respond(std::move(r));
  };
}

}  // namespace

}  // namespace detail

Plugin dialog() {
  using namespace detail;
  return Plugin{"dialog", [](App& app) -> korvo::Result<void> {
                  // Registers open (save = false) and save with one handler; only open passes
                  // opened = true, so save answers are never recorded.
                  for (bool save : {false, true}) {
                    add_command(app, acl::command_key("dialog", save ? "save" : "open"), [save](Invocation inv) {
                      auto r = file_request(inv, save);
                      if (!r) return inv.reject(r.error());
                      show_file_dialog(*r, answer_with(std::move(inv), !save));
                    });
                  }
                  add_command(app, acl::command_key("dialog", "message"), [](Invocation inv) {
                    auto r = message_request(inv);
                    if (!r) return inv.reject(r.error());
                    // Message answers are never recorded as opened files.
                    show_message(*r, answer_with(std::move(inv), false));
                  });
                  return {};
                }};
}

}  // namespace host::plugins
