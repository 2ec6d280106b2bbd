#pragma once
// Host events: listener targets, which listeners an emitted event reaches, and
// the queue that carries events from any thread to the UI thread in order.

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvo/result.h"

namespace host::detail {

// What a listener wants: every emit of its event, or only those aimed at a label.
struct EventTarget {
  enum class Kind { Any, Label } kind = Kind::Any;
  std::string label;
};

// {"kind":"Any"} or {"kind":"AnyLabel"|"Window"|"Webview"|"WebviewWindow","label":...}.
korvo::Result<EventTarget> parse_target(const nlohmann::json& j);
// Event names: non-empty, letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name);
// True when `text` is exactly one JSON value (whitespace around it allowed):
// only such a text may be spliced into a delivery batch or an answer envelope.
bool is_json_value(std::string_view text);

struct Listener {
  std::string event;
  std::uint64_t id = 0;
  EventTarget target;
};

struct PendingEvent {
  std::string event;
  std::string payload;  // serialised JSON
  std::optional<std::string> to_label;  // emit_to; none for emit to all
};

// The ids of a window's listeners that receive `e`. An emit to all reaches
// every listener of the event; an emit to label L reaches listeners aimed at
// L, and the untargeted listeners of the windows labelled L.
std::vector<std::uint64_t> receivers(const std::vector<Listener>& listeners, std::string_view window_label,
                                     const PendingEvent& e);

// Appends one delivery row ([event, [ids], payload]) to a batch being built
// as a JSON array text; `batch` starts empty.
void append_row(std::string& batch, const PendingEvent& e, const std::vector<std::uint64_t>& ids);
void close_batch(std::string& batch);

// Events waiting for the UI thread, in emit order.
class EventQueue {
 public:
  // True when the caller must schedule a flush.
  bool push(PendingEvent e);
  std::vector<PendingEvent> take();

 private:
  std::mutex mu_;
  std::vector<PendingEvent> items_;
  bool scheduled_ = false;
};

}  // namespace host::detail
