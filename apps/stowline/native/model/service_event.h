#pragma once
// What the SDK service's event socket says, turned into the UI events the windows listen to.
// Pure logic: no socket, no host. The event relay (event_relay.cpp) feeds every text frame
// through relay_event_for_text and emits what comes back to every window.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace stowline {

inline constexpr std::string_view kProgressEvent = "progress";
inline constexpr std::string_view kServerLogEvent = "server-log";
inline constexpr std::string_view kServerLogMarker = "[SVR_LOG]";

struct RelayedEvent {
  std::string name;        // "progress" or "server-log"
  nlohmann::json payload;  // progress: an object with sorted keys; server-log: the text itself
};

// The UI event for one text frame of the service, or nothing when the frame is dropped
// (text that is neither JSON nor carries the log marker). JSON is read by
// korvo::json::parse: a text nested deeper than its limit, or with anything but
// whitespace after its value, is not JSON here.
//   {"processId": text, "payload": {"progress": n, "metrics": {"totalSteps": m}}}
//     -> progress {max_progress: m|100, process_id, progress: n|0}
//   {"starter": text, "progress": n, "maxProgress": m}
//     -> progress {max_progress: m|100, process_id: "", progress: n|0, starter}
//   any other JSON value, or non-JSON text containing "[SVR_LOG]" -> server-log with the text
std::optional<RelayedEvent> relay_event_for_text(std::string_view text);

}  // namespace stowline
