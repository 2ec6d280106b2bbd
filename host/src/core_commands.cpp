// The host's own commands: events and window creation.
#include "core.h"
#include "host/args.h"
#include "options.h"

namespace host::detail {

void AppCore::register_core_commands() {
  auto self = this;
  // Looks the calling window up by the invocation's label; null once that window is gone.
  auto window_of = [self](const Invocation& inv) { return self->find_window(inv.window_label()); };
  auto text = [](const nlohmann::json& j) -> korvo::Result<std::string> {
    if (!j.is_string()) return korvo::error("invalid type: expected a string");
    return j.get<std::string>();
  };
  auto id_of = [](const nlohmann::json& j) -> korvo::Result<std::uint64_t> {
    if (!j.is_number_unsigned()) return korvo::error("invalid type: expected an unsigned integer");
    return j.get<std::uint64_t>();
  };
  // Used when an optional argument is absent, so parse_target gives an untargeted listener and
  // emit sends a null payload.
  static const nlohmann::json null_value;

  // Every argument is checked before the window lookup, so a bad argument is reported ahead of
  // "window not found". On success the listener is stored in the calling window and the call
  // resolves with the handler id.
  commands["plugin:event|listen"] = [=](Invocation inv) {
    auto event = required_arg<std::string>(inv, "event", text);
    if (!event) return inv.reject(event.error());
    if (!valid_event_name(*event)) return inv.reject("invalid event name `" + *event + "`");
    auto target_json = optional_arg<const nlohmann::json*>(inv, "target", json_in_place);
    if (!target_json) return inv.reject(target_json.error());
    auto target = parse_target(in_place_or(*target_json, null_value));
    if (!target) return inv.reject(target.error());
    auto id = required_arg<std::uint64_t>(inv, "handler", id_of);
    if (!id) return inv.reject(id.error());
    auto w = window_of(inv);
    if (!w) return inv.reject("window not found");
    // Listeners are read by flush_events on the UI thread, where this handler runs too.
    w->listeners.push_back(Listener{*event, *id, *target});
    inv.resolve(*id);
  };
  // Removes every listener of the calling window with that id and resolves null even when the
  // window or the id is unknown, so repeating an unlisten is harmless.
  commands["plugin:event|unlisten"] = [=](Invocation inv) {
    auto id = required_arg<std::uint64_t>(inv, "eventId", id_of);
    if (!id) return inv.reject(id.error());
    if (auto w = window_of(inv))
      std::erase_if(w->listeners, [&](const Listener& l) { return l.id == *id; });
    inv.resolve(nullptr);
  };
  // The event name is checked by queue_event, and its error, like a stopped loop's, becomes the
  // rejection through respond.
  commands["plugin:event|emit"] = [=](Invocation inv) {
    auto event = required_arg<std::string>(inv, "event", text);
    if (!event) return inv.reject(event.error());
    auto payload = optional_arg<const nlohmann::json*>(inv, "payload", json_in_place);
    if (!payload) return inv.reject(payload.error());
    inv.respond([&]() -> korvo::Result<nlohmann::json> {
      auto r = self->emit(*event, in_place_or(*payload, null_value), std::nullopt);
      if (!r) return korvo::error(r.error());
      return nlohmann::json(nullptr);
    }());
  };
  // A null or {"kind":"Any"} target leaves `to` empty, so this behaves as emit to all; label kinds
  // aim the event at that label.
  commands["plugin:event|emit_to"] = [=](Invocation inv) {
    auto event = required_arg<std::string>(inv, "event", text);
    if (!event) return inv.reject(event.error());
    auto target_json = optional_arg<const nlohmann::json*>(inv, "target", json_in_place);
    if (!target_json) return inv.reject(target_json.error());
    auto target = parse_target(in_place_or(*target_json, null_value));
    if (!target) return inv.reject(target.error());
    auto payload = optional_arg<const nlohmann::json*>(inv, "payload", json_in_place);
    if (!payload) return inv.reject(payload.error());
    std::optional<std::string> to;
    if (target->kind == EventTarget::Kind::Label) to = target->label;
    auto r = self->emit(*event, in_place_or(*payload, null_value), to);
    if (!r) return inv.reject(r.error());
    inv.resolve(nullptr);
  };
  commands["plugin:webview|create_webview_window"] = [=](Invocation inv) {
    auto options = required_arg<const nlohmann::json*>(inv, "options", json_in_place);
    if (!options) return inv.reject(options.error());
    // The options are turned into window settings before anything is built; the call resolves
    // null, not with the new window.
    auto config = window_settings_from_options(**options);
    if (!config) return inv.reject(config.error());
    auto w = self->create_window(std::move(*config));
    if (!w) return inv.reject(w.error());
    inv.resolve(nullptr);
  };
}

}  // namespace host::detail
