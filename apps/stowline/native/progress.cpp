#include "progress.h"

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
  korvo::Result<void> notify(std::string_view title, std::string_view body) override {
    return host::plugins::notify(app_, title, body);
  }

 private:
  host::AppHandle app_;
};

std::mutex& output_mutex() {
  static std::mutex mu;
  return mu;
}

void write_line(std::FILE* stream, std::string_view line) {
  std::string whole;
  whole.reserve(line.size() + 1);
  whole.append(line).push_back('\n');
  std::lock_guard lock(output_mutex());
  std::fwrite(whole.data(), 1, whole.size(), stream);
  std::fflush(stream);
}

nlohmann::json or_null(const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); }

}  // namespace

UiHandle UiHandle::of(const host::AppHandle& app) { return UiHandle(std::make_shared<HostUi>(app)); }

nlohmann::json to_json(const ProgressEvent& e) {
  return nlohmann::json{
      {"operation", e.operation},
      {"process_id", or_null(e.process_id)},
      {"progress", e.progress},
      {"max_progress", e.max_progress ? nlohmann::json(*e.max_progress) : nlohmann::json()},
      {"value_format", e.value_format},
      {"message", e.message},
      {"package_id", or_null(e.package_id)},
  };
}

korvo::Result<void> emit_event(const UiHandle& app, std::string_view event, const nlohmann::json& payload) {
  auto r = app.sink().emit(event, payload);
  if (r) return r;
  std::string text = "Failed to emit " + std::string(event) + " event: " + r.error();
  error_line(text);
  return korvo::error(std::move(text));
}

korvo::Result<void> emit_progress_event(const UiHandle& app, const ProgressEvent& event) {
  return emit_event(app, "progress", to_json(event));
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
  if (auto r = app.sink().notify(title, body); !r) error_line("Failed to send notification: " + r.error());
}

void trace_line(std::string_view line) { write_line(stdout, line); }
void error_line(std::string_view line) { write_line(stderr, line); }

}  // namespace stowline
