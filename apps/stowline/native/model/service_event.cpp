#include "model/service_event.h"

#include "korvo/json/parse.h"

namespace stowline {
namespace {

using nlohmann::json;

// A count the service sent, when it is a JSON integer of at least 0 that fits in 64 bits.
std::optional<std::uint64_t> count_of(const json* v) {
  if (v == nullptr) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer()) {
    auto n = v->get<std::int64_t>();
    if (n >= 0) return static_cast<std::uint64_t>(n);
  }
  return std::nullopt;
}

// The member `key` of `parent` when `parent` is an object that has it.
const json* member(const json* parent, const char* key) {
  if (parent == nullptr || !parent->is_object()) return nullptr;
  auto it = parent->find(key);
  return it == parent->end() ? nullptr : &*it;
}

json progress_payload(std::string process_id, const json* progress, const json* max_progress) {
  // nlohmann's object keeps its keys sorted, which is the order the windows get them in.
  return json{{"process_id", std::move(process_id)},
              {"progress", count_of(progress).value_or(0)},
              {"max_progress", count_of(max_progress).value_or(100)}};
}

}  // namespace

std::optional<RelayedEvent> relay_event_for_text(std::string_view text) {
  // Read as every outside text is: nesting bounded, nothing after the value.
  auto parsed = korvo::json::parse(text);
  if (!parsed) {
    if (text.find(kServerLogMarker) == std::string_view::npos) return std::nullopt;
    return RelayedEvent{std::string(kServerLogEvent), json(std::string(text))};
  }
  const json& message = *parsed;
  if (const json* id = member(&message, "processId"); id != nullptr && id->is_string()) {
    const json* payload = member(&message, "payload");
    return RelayedEvent{std::string(kProgressEvent),
                        progress_payload(id->get<std::string>(), member(payload, "progress"),
                                         member(member(payload, "metrics"), "totalSteps"))};
  }
  if (const json* starter = member(&message, "starter"); starter != nullptr && starter->is_string()) {
    json payload = progress_payload("", member(&message, "progress"), member(&message, "maxProgress"));
    payload["starter"] = *starter;
    return RelayedEvent{std::string(kProgressEvent), std::move(payload)};
  }
  return RelayedEvent{std::string(kServerLogEvent), json(std::string(text))};
}

}  // namespace stowline
