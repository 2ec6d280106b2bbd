/*
 * Parses listener targets, checks event names and JSON payload text, and selects which of a
 * window's listener ids an emitted event reaches. It also builds a window's delivery batch as JSON
 * array text by plain concatenation, splicing each payload in unparsed. EventQueue carries events
 * between threads under a mutex; its scheduled flag ensures one flush is posted per burst of
 * pushes.
 */
#include "events.h"

#include "korvo/json/parse.h"

namespace host::detail {

korvo::Result<EventTarget> parse_target(const nlohmann::json& j) {
  if (j.is_null()) return EventTarget{};
  if (j.is_string()) return EventTarget{EventTarget::Kind::Label, j.get<std::string>()};
  if (!j.is_object() || !j.contains("kind") || !j["kind"].is_string())
    return korvo::error("invalid event target: " + j.dump());
  auto kind = j["kind"].get<std::string>();
  if (kind == "Any") return EventTarget{};
  // All four label kinds become the same Label target; the kind name itself is not kept.
  if (kind == "AnyLabel" || kind == "Window" || kind == "Webview" || kind == "WebviewWindow") {
    if (!j.contains("label") || !j["label"].is_string()) return korvo::error("event target without a label");
    return EventTarget{EventTarget::Kind::Label, j["label"].get<std::string>()};
  }
  return korvo::error("unknown event target kind: " + kind);
}

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
  return true;
}

// By the rules of every outside text (korvo::json::parse): nesting bounded, no
// byte-order mark, nothing after the value. Builds nothing.
bool is_json_value(std::string_view text) { return korvo::json::check(text).ok(); }

std::vector<std::uint64_t> receivers(const std::vector<Listener>& listeners, std::string_view window_label,
                                     const PendingEvent& e) {
  std::vector<std::uint64_t> ids;
  for (const auto& l : listeners) {
    if (l.event != e.event) continue;
    // Example for emit_to "main": a listener aimed at "main" hits in any window, while an
    // untargeted listener hits only in the window labelled "main".
    bool hit = !e.to_label || (l.target.kind == EventTarget::Kind::Label ? l.target.label == *e.to_label
                                                                         : window_label == *e.to_label);
    if (hit) ids.push_back(l.id);
  }
  return ids;
}

void append_row(std::string& batch, const PendingEvent& e, const std::vector<std::uint64_t>& ids) {
  // Example: rows for "a" with ids 3,4 and payload {"x":1}, then "b" with id 7 and payload null,
  // give [["a",[3,4],{"x":1}],["b",[7],null] before close_batch adds the final "]".
  batch += batch.empty() ? "[[" : ",[";
  batch += nlohmann::json(e.event).dump();
  batch += ",[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) batch += ',';
    batch += std::to_string(ids[i]);
  }
  batch += "],";
  batch += e.payload;
  batch += ']';
}

// An empty batch closes as "[]", a valid empty array.
void close_batch(std::string& batch) { batch += batch.empty() ? "[]" : "]"; }

bool EventQueue::push(PendingEvent e) {
  std::lock_guard lock(mu_);
  items_.push_back(std::move(e));
  // Only the push that finds no flush scheduled returns true, so a burst of emits posts a single
  // flush.
  return !std::exchange(scheduled_, true);
}

std::vector<PendingEvent> EventQueue::take() {
  std::lock_guard lock(mu_);
  // Cleared under the same lock as the items are taken, so an event pushed after this take
  // schedules a flush of its own.
  scheduled_ = false;
  return std::exchange(items_, {});
}

}  // namespace host::detail
