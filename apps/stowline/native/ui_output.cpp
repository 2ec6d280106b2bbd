/*
 * Sends UI events and desktop notifications through a UiHandle to its UiSink, which for the
 * running program is HostUi forwarding to the host application. Every emit result passes through
 * emitted, which writes a failure to standard error and returns it reworded with the event name.
 * Notification failures are only written, never returned. Trace and error lines share one
 * process-wide mutex, so whole lines never interleave across threads or streams.
 */
#include "ui_output.h"

#include <cstdio>
#include <mutex>

#include "host/app.h"
#include "host/plugins/plugins.h"

namespace stowline {
namespace {

class HostUi : public UiSink {
 public:
  explicit HostUi(host::AppHandle app) : app_(std::move(app)) {}
  korvo::Result<void> emit(std::string_view event, const nlohmann::json& payload) override {
    return app_.emit(event, payload);
  }
  korvo::Result<void> emit_text(std::string_view event, std::string payload) override {
    // host::RawJson passes the text on as already-written JSON, so the key order produced by the
    // record codec is kept.
    return app_.emit(event, host::RawJson(std::move(payload)));
  }
  korvo::Result<void> notify(std::string_view title, std::string_view body) override {
    return host::plugins::notify(app_, title, body);
  }

 private:
  host::AppHandle app_;
};

// A function-local static, created on first use and shared by stdout and stderr, so lines on the
// two streams are also serialized against each other.
std::mutex& output_mutex() {
  static std::mutex mu;
  return mu;
}

void write_line(std::FILE* stream, std::string_view line) {
  std::string whole;
  whole.reserve(line.size() + 1);
  // The line and its break are assembled before locking, so the lock covers a single fwrite.
  whole.append(line).push_back('\n');
  std::lock_guard lock(output_mutex());
  std::fwrite(whole.data(), 1, whole.size(), stream);
  // Flushing while still holding the lock makes each line leave before another thread can write.
  std::fflush(stream);
}

// A refused emit: the host's error goes to standard error, the command gets the text.
korvo::Result<void> emitted(std::string_view event, korvo::Result<void> r) {
  // Success passes through unchanged.
  if (r) return r;
  // For event "progress" and host error "refused by the test", this gives "Failed to emit progress
  // event: refused by the test", the same text the test expects on both channels.
  std::string text = "Failed to emit " + std::string(event) + " event: " + r.error();
  error_line(text);
  return korvo::error(std::move(text));
}

}  // namespace

// Each UiHandle built this way owns its own HostUi holding its own AppHandle.
UiHandle::UiHandle(const host::AppHandle& app) : sink_(std::make_shared<HostUi>(app)) {}

korvo::Result<void> emit_event(const UiHandle& app, std::string_view event, const nlohmann::json& payload) {
  return emitted(event, app.sink().emit(event, payload));
}

korvo::Result<void> emit_progress_event(const UiHandle& app, const ProgressEvent& event) {
  // The record is serialized here by the record codec, not by nlohmann, which is why it goes
  // through emit_text.
  return emitted("progress", app.sink().emit_text("progress", korvo::json::to_text(event)));
}

korvo::Result<void> emit_progress(const UiHandle& app, std::string_view operation, std::uint32_t progress,
                                  std::string_view message, std::optional<std::string> package_id) {
  return emit_progress_event(app, ProgressEvent{.operation = std::string(operation),
                                                .process_id = std::nullopt,
                                                .progress = progress,
                                                .max_progress = 100,
                                                .value_format = std::string(kPercentFormat),
                                                .message = std::string(message),
                                                .package_id = std::move(package_id)});
}

void send_notification(const UiHandle& app, std::string_view title, std::string_view body) {
  // Unlike the emit functions, the error text has no event name, and nothing is returned to the
  // caller.
  if (auto r = app.sink().notify(title, body); !r) error_line("Failed to send notification: " + r.error());
}

void trace_line(std::string_view line) { write_line(stdout, line); }
void error_line(std::string_view line) { write_line(stderr, line); }

}  // namespace stowline
