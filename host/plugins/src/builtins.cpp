// The built-in commands: windows (queries, actions, start dragging and the
// maximize toggle of the drag regions), webviews and application information.
#include "builtins.h"

#include "desktop.h"
#include "host/acl/grants.h"
#include "host/args.h"

namespace host::plugins::detail {

namespace {

using json = nlohmann::json;
using WindowOp = std::function<korvo::Result<json>(const Window&, const Invocation&)>;

// The rejection text when a `label` argument names no window the application knows.
const char* const kWindowNotFound = "window not found";

// Turns a void result into a command answer: null on success, otherwise the same error text.
korvo::Result<json> done(const korvo::Result<void>& r) {
  if (!r) return korvo::error(r.error());
  return json(nullptr);
}

// Wraps any JSON-convertible result. For example, is_maximized answers true or false, title
// answers a string and scale_factor answers a number.
template <typename T>
korvo::Result<json> value(const korvo::Result<T>& r) {
  if (!r) return korvo::error(r.error());
  return json(*r);
}

// Answers {"x", "y"} exactly as the window reports them; no scale conversion is made here, unlike
// the setters.
korvo::Result<json> position(const korvo::Result<PhysicalPosition>& r) {
  if (!r) return korvo::error(r.error());
  return json{{"x", r->x}, {"y", r->y}};
}

// Answers {"width", "height"} exactly as reported, with no division by the scale factor.
korvo::Result<json> size(const korvo::Result<PhysicalSize>& r) {
  if (!r) return korvo::error(r.error());
  return json{{"width", r->width}, {"height", r->height}};
}

korvo::Result<json> toggle_maximize(const Window& w) { return done(toggle_window_maximize(w)); }

// The window a command names by its `label` argument, else the caller's own.
void add_labelled(CommandTable& table, std::string_view feature, std::string_view name, WindowOp op) {
  // A present but non-string `label` rejects with the reader's error before any lookup. {"label":
  // "second"} acts on window "second", and {} acts on the calling window.
  table.add(acl::command_key(feature, name), [op = std::move(op)](Invocation inv) {
    auto label = optional_arg<std::string>(inv, "label", text);
    if (!label) return inv.reject(label.error());
    // A label that matches no window is rejected; it does not fall back to the caller's window.
    auto w = inv.app().get_window(label->value_or(inv.window_label()));
    if (!w) return inv.reject(kWindowNotFound);
    // The op's error text reaches the page as the rejection, and its JSON as the answer.
    inv.respond(op(*w, inv));
  });
}

void add_window(CommandTable& table, std::string_view name, WindowOp op) {
  add_labelled(table, "window", name, std::move(op));
}

template <typename Setter>
WindowOp set_pair(const char* first, const char* second, Setter set) {
  return [=](const Window& w, const Invocation& inv) -> korvo::Result<json> {
    auto v = required_arg<const json*>(inv, "value", json_in_place);
    if (!v) return korvo::error(v.error());
    // The scale is fetched before the value is parsed, so a failing scale_factor fails the command
    // even for logical input.
    auto scale = w.scale_factor();
    if (!scale) return korvo::error(scale.error());
    auto pair = logical_pair(**v, first, second, *scale);
    if (!pair) return korvo::error(invalid_args(inv.command(), "value", pair.error()));
    return done(set(w, pair->a, pair->b));
  };
}

void add_window_commands(CommandTable& t) {
  // Queries.
  add_window(t, "scale_factor", [](const Window& w, const Invocation&) { return value(w.scale_factor()); });
  add_window(t, "outer_position", [](const Window& w, const Invocation&) { return position(w.outer_position()); });
  add_window(t, "outer_size", [](const Window& w, const Invocation&) { return size(w.outer_size()); });
  add_window(t, "inner_size", [](const Window& w, const Invocation&) { return size(w.inner_size()); });
  add_window(t, "is_maximized", [](const Window& w, const Invocation&) { return value(w.is_maximized()); });
  add_window(t, "is_visible", [](const Window& w, const Invocation&) { return value(w.is_visible()); });
  add_window(t, "is_decorated", [](const Window& w, const Invocation&) { return value(w.is_decorated()); });
  add_window(t, "is_resizable", [](const Window& w, const Invocation&) { return value(w.is_resizable()); });
  add_window(t, "title", [](const Window& w, const Invocation&) { return value(w.title()); });

  // Actions.
  add_window(t, "minimize", [](const Window& w, const Invocation&) { return done(w.minimize()); });
  add_window(t, "unminimize", [](const Window& w, const Invocation&) { return done(w.unminimize()); });
  add_window(t, "maximize", [](const Window& w, const Invocation&) { return done(w.maximize()); });
  add_window(t, "unmaximize", [](const Window& w, const Invocation&) { return done(w.unmaximize()); });
  add_window(t, "toggle_maximize", [](const Window& w, const Invocation&) { return toggle_maximize(w); });
  // The drag regions' double press: a window that cannot be resized stays as it is.
  add_window(t, "internal_toggle_maximize", [](const Window& w, const Invocation&) -> korvo::Result<json> {
    auto resizable = w.is_resizable();
    if (!resizable) return korvo::error(resizable.error());
    if (!*resizable) return json(nullptr);
    return toggle_maximize(w);
  });
  add_window(t, "show", [](const Window& w, const Invocation&) { return done(w.show()); });
  add_window(t, "hide", [](const Window& w, const Invocation&) { return done(w.hide()); });
  add_window(t, "set_focus", [](const Window& w, const Invocation&) { return done(w.set_focus()); });
  add_window(t, "center", [](const Window& w, const Invocation&) { return done(w.center()); });
  add_window(t, "close", [](const Window& w, const Invocation&) { return done(w.close()); });
  add_window(t, "destroy", [](const Window& w, const Invocation&) { return done(w.destroy()); });
  // In the desktop build this fails unless a left-button press is recorded and still held.
  add_window(t, "start_dragging", [](const Window& w, const Invocation&) { return done(begin_window_move(w)); });
  add_window(t, "set_title", [](const Window& w, const Invocation& inv) -> korvo::Result<json> {
    auto title = required_arg<std::string>(inv, "value", text);
    if (!title) return korvo::error(title.error());
    return done(w.set_title(*title));
  });
  // A physical {width: 1400, height: 1000} at scale 2 reaches set_size as 700 by 500.
  add_window(t, "set_size", set_pair("width", "height", [](const Window& w, double a, double b) {
               return w.set_size(a, b);
             }));
  add_window(t, "set_position", set_pair("x", "y", [](const Window& w, double a, double b) {
               return w.set_position(a, b);
             }));

  // This is registered without add_window, so it takes no label. It lists the labels in the order
  // app().windows() returns them.
  t.add(acl::command_key("window", "get_all_windows"), [](Invocation inv) {
    json labels = json::array();
    for (const auto& w : inv.app().windows()) labels.push_back(w.label());
    inv.resolve(std::move(labels));
  });
}

// One web view fills each window, under the window's label.
void add_webview_commands(CommandTable& t) {
  t.add(acl::command_key("webview", "get_all_webviews"), [](Invocation inv) {
    json all = json::array();
    // Because one web view fills each window, both fields carry the window's label.
    for (const auto& w : inv.app().windows()) all.push_back({{"label", w.label()}, {"windowLabel", w.label()}});
    inv.resolve(std::move(all));
  });
  // A web view's size is its window's inner size.
  add_labelled(t, "webview", "webview_size", [](const Window& w, const Invocation&) { return size(w.inner_size()); });
  add_labelled(t, "webview", "webview_position",
               [](const Window&, const Invocation&) -> korvo::Result<json> { return json{{"x", 0}, {"y", 0}}; });
}

void add_app_commands(CommandTable& t) {
  using Field = std::string Context::*;
  // Registers app|version, app|name and app|identifier through pointers to Context's string
  // members.
  for (auto [name, field] : {std::pair<const char*, Field>{"version", &Context::version},
                             {"name", &Context::product_name},
                             {"identifier", &Context::identifier}}) {
    // The member pointer is captured, so each call reads the context's current value.
    t.add(acl::command_key("app", name), [field](Invocation inv) { inv.resolve(inv.app().context().*field); });
  }
}

}  // namespace

// Accepts three shapes: plain {first, second}, which is logical; "type" beside the fields; or a
// one-member {"Logical"|"Physical": {...}} wrapper. For example, {"type": "Physical", "x": 300,
// "y": 100} at scale 1.5 gives 200 and about 66.7.
korvo::Result<Pair> logical_pair(const json& v, const char* first, const char* second, double scale) {
  const json* body = &v;
  bool physical = false;
  // Only a wrapper with exactly one member is unwrapped. Anything else is read as the body itself.
  if (v.is_object() && v.size() == 1 && (v.contains("Logical") || v.contains("Physical"))) {
    physical = v.contains("Physical");
    body = &v.begin().value();
  } else if (v.is_object() && v.contains("type")) {
    // Any other unit fails with the unit's JSON text, e.g. unknown unit "Pixels".
    if (v["type"] != "Logical" && v["type"] != "Physical") return korvo::error("unknown unit " + v["type"].dump());
    physical = v["type"] == "Physical";
  }
  // Both fields must exist and be numbers; a missing or string field fails with, e.g., expected
  // {width, height} numbers.
  if (!body->is_object() || !body->contains(first) || !body->contains(second) || !(*body)[first].is_number() ||
      !(*body)[second].is_number())
    return korvo::error(std::string("expected {") + first + ", " + second + "} numbers");
  Pair p{(*body)[first].get<double>(), (*body)[second].get<double>()};
  // A scale of zero or less leaves physical values unchanged rather than dividing by it.
  if (physical && scale > 0) {
    p.a /= scale;
    p.b /= scale;
  }
  return p;
}

void add_builtin_commands(const App&, CommandTable& table) {
  add_window_commands(table);
  add_webview_commands(table);
  add_app_commands(table);
}

// Only the drag-region script is added with the built-ins; channels_js and open_links_js are not
// part of this list.
std::vector<std::string_view> builtin_page_scripts() { return {drag_region_js()}; }

// drag-region.js, channels.js and open-links.js, in the order host/plugins/CMakeLists.txt embeds them.
extern const std::string_view page_scripts[];
// The indices follow the embedding order named above, so reordering the embedded files changes
// which script each accessor returns.
std::string_view drag_region_js() { return page_scripts[0]; }
std::string_view channels_js() { return page_scripts[1]; }
std::string_view open_links_js() { return page_scripts[2]; }

}  // namespace host::plugins::detail
