#pragma once
// What commands and the event client do to the windows and the desktop: UI events,
// "progress" in particular, desktop notifications, and whole-line output on standard
// output and standard error.
//
// For command authors:
//   - Every body that the command table gives the application handle receives a UiHandle.
//     It is copyable and safe to use from any thread.
//   - Emitting can be refused by the host. emit_event, emit_progress and
//     emit_progress_event then write the host's error as one line on standard error and
//     return an error text naming the event ("Failed to emit progress event: ..."). The
//     command must stop right there and answer that text:
//         if (auto r = emit_progress_event(app, ev); !r) co_return korvo::error(r.error());
//   - send_notification never fails the command: a refusal is written to standard error
//     as "Failed to send notification: {}" and the command goes on.
//   - trace_line / error_line write one whole line at a time, never interleaved with
//     another thread's line, and flush it. A line that cannot be written is dropped.
//   - Tests: RecordingUi (testing/recording_ui.h) is a UiSink that keeps every event and
//     notification and can refuse the emits of chosen events; wrap it with
//     UiHandle(std::make_shared<RecordingUi>()), and run a body with run_command().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "korvo/json/codec.h"
#include "korvo/result.h"

namespace host {
class AppHandle;
}  // namespace host

namespace stowline {

// The title of every notification this program shows.
inline constexpr std::string_view kNotificationTitle = "Korvo Stowline";
// The value_format of every ProgressEvent this program sends.
inline constexpr std::string_view kPercentFormat = "percent";

// Where UI events and notifications go: the running application, or a test recorder.
class UiSink {
 public:
  virtual ~UiSink() = default;
  // Emits `event` to every window.
  virtual korvo::Result<void> emit(std::string_view event, const nlohmann::json& payload) = 0;
  // The same with a payload already written as one compact JSON value, which the
  // windows receive unchanged (a record's keys stay in declaration order).
  virtual korvo::Result<void> emit_text(std::string_view event, std::string payload) = 0;
  // Shows one desktop notification with this title and body and nothing else.
  virtual korvo::Result<void> notify(std::string_view title, std::string_view body) = 0;
};

// The application as commands and the event client use it.
class UiHandle {
 public:
  explicit UiHandle(std::shared_ptr<UiSink> sink) : sink_(std::move(sink)) {}
  // The running application: events through the host, notifications through the host's
  // notification facility.
  explicit UiHandle(const host::AppHandle& app);

  UiSink& sink() const { return *sink_; }

 private:
  std::shared_ptr<UiSink> sink_;
};

// The payload of the "progress" events that commands send. Written by the record codec
// as one object with all seven keys in this order; an absent optional value is null.
struct ProgressEvent {
  std::string operation;
  std::optional<std::string> process_id;
  std::uint32_t progress = 0;
  std::optional<std::uint32_t> max_progress;
  std::string value_format;
  std::string message;
  std::optional<std::string> package_id;

  static constexpr auto json_record() {
    using R = ProgressEvent;
    return korvo::json::record("ProgressEvent", korvo::json::field("operation", &R::operation),
                               korvo::json::field("process_id", &R::process_id),
                               korvo::json::field("progress", &R::progress),
                               korvo::json::field("max_progress", &R::max_progress),
                               korvo::json::field("value_format", &R::value_format),
                               korvo::json::field("message", &R::message),
                               korvo::json::field("package_id", &R::package_id));
  }
};

// Emits `event` to every window. On refusal: writes the host's error on standard error
// and returns "Failed to emit {event} event: {host error}".
korvo::Result<void> emit_event(const UiHandle& app, std::string_view event, const nlohmann::json& payload);

// Emits a record the command filled itself as "progress".
korvo::Result<void> emit_progress_event(const UiHandle& app, const ProgressEvent& event);

// Emits "progress" with no process id, max_progress 100 and value_format "percent".
korvo::Result<void> emit_progress(const UiHandle& app, std::string_view operation, std::uint32_t progress,
                                  std::string_view message,
                                  std::optional<std::string> package_id = std::nullopt);

// Shows a notification; a refusal only writes "Failed to send notification: {}".
void send_notification(const UiHandle& app, std::string_view title, std::string_view body);

// One whole line (the line break is added) on standard output / standard error, flushed.
void trace_line(std::string_view line);
void error_line(std::string_view line);

}  // namespace stowline
