// SDK install and uninstall: twins that differ only in their texts and endpoint.

#include "commands.h"
#include "model/sdk_operation.h"
#include "model/text.h"
#include "commands/service.h"

namespace stowline {

namespace {

// Every text of one twin; "{}" is where a value goes.
struct SdkOperationTexts {
  std::string_view operation;             // of the "progress" events
  std::string_view path;                  // POST under the base URL
  std::string_view start_message;         // {} = kind text
  std::string_view start_trace;           // {} = process id
  std::string_view completion_message;
  std::string_view completion_trace;      // {} = process id
  std::string_view failure_message;
  std::string_view complete_operation;    // of "sdk-operation-complete"
  std::string_view success_notification;  // {} = version text
  std::string_view failure_notification;  // {} = version text
  std::string_view latest_result;
  std::string_view version_result;        // {} = version
  std::string_view send_failed;
  std::string_view status_failed;
  std::string_view parse_failed;
};

constexpr SdkOperationTexts kInstall{
    "install_sdk",
    "/sdk-install",
    "Starting {} installation",
    "[PROGRESS_EMIT] SDK Install START - process_id: {}, progress: 0, max_progress: 100, "
    "value_format: percent",
    "SDK installation completed",
    "[PROGRESS_EMIT] SDK Install COMPLETE - process_id: {}, progress: 100, max_progress: 100",
    "SDK installation failed",
    "install",
    "The {} Korvo installation has been completed successfully.",
    "The {} Korvo installation has failed.",
    "Latest SDK installation completed",
    "SDK version {} installation completed",
    "Failed to send SDK installation request",
    "SDK installation failed with status",
    "Failed to parse SDK installation response",
};

constexpr SdkOperationTexts kUninstall{
    "uninstall_sdk",
    "/sdk-uninstall",
    "Starting {} uninstallation",
    "[PROGRESS_EMIT] SDK Uninstall START - process_id: {}, progress: 0, max_progress: 100",
    "SDK uninstallation completed",
    "[PROGRESS_EMIT] SDK Uninstall COMPLETE - process_id: {}, progress: 100, max_progress: 100",
    "SDK uninstallation failed",
    "uninstall",
    "The {} Korvo uninstallation has been completed successfully.",
    "The {} Korvo uninstallation has failed.",
    "Latest SDK uninstallation completed",
    "SDK version {} uninstallation completed",
    "Failed to send SDK uninstallation request",
    "SDK uninstallation failed with status",
    "Failed to parse SDK uninstallation response",
};

ProgressEvent sdk_progress(const SdkOperationTexts& texts, const SdkOperationTarget& target,
                           std::uint32_t progress, std::string message) {
  return ProgressEvent{std::string(texts.operation), target.process_id,  progress, 100,
                       std::string(kPercentFormat), std::move(message), std::nullopt};
}

CommandTask run_sdk_operation(const SdkOperationTexts& texts, UiHandle app,
                              std::optional<std::string> version,
                              std::optional<std::string> label) {
  HttpClient client;
  auto base = find_service();
  if (!base) co_return korvo::error(base.error());
  const SdkOperationTarget target = sdk_operation_target(version, label);
  const std::string& version_text = target.version_text;

  trace_line(fill(texts.start_trace, {target.process_id}));
  auto started = emit_progress_event(
      app, sdk_progress(texts, target, 0, fill(texts.start_message, {target.kind_text})));
  if (!started) co_return korvo::error(started.error());

  // Once the start is shown, every failure shows the failure step too, so that the window
  // never waits for an end that will not come.
  auto show_failure = [&] {
    return emit_progress_event(app, sdk_progress(texts, target, 0, std::string(texts.failure_message)));
  };

  auto response = co_await send_request(
      client, request(Method::post, *base + std::string(texts.path), sdk_operation_body(version, label)),
      texts.send_failed);
  if (!response) {
    if (auto failed = show_failure(); !failed) co_return korvo::error(failed.error());
    co_return korvo::error(response.error());
  }

  if (!response->is_success()) {
    if (auto failed = show_failure(); !failed) co_return korvo::error(failed.error());
    send_notification(app, kNotificationTitle, fill(texts.failure_notification, {version_text}));
    co_return korvo::error(with_cause(texts.status_failed, response->status_display()));
  }

  auto reply = co_await read_json(*response, texts.parse_failed);
  if (!reply) {
    if (auto failed = show_failure(); !failed) co_return korvo::error(failed.error());
    co_return korvo::error(reply.error());
  }

  trace_line(fill(texts.completion_trace, {target.process_id}));
  auto completed = emit_progress_event(
      app, sdk_progress(texts, target, 100, std::string(texts.completion_message)));
  if (!completed) co_return korvo::error(completed.error());

  nlohmann::json complete = {{"operation", texts.complete_operation}, {"success", true}};
  complete["version"] = version ? nlohmann::json(*version) : nlohmann::json(nullptr);
  auto announced = emit_event(app, "sdk-operation-complete", complete);
  if (!announced) co_return korvo::error(announced.error());

  send_notification(app, kNotificationTitle, fill(texts.success_notification, {version_text}));

  if (const std::string* message = string_member(*reply, "message")) co_return json_answer(*message);
  if (!version) co_return json_answer(std::string(texts.latest_result));
  co_return json_answer(fill(texts.version_result, {*version}));
}

}  // namespace

CommandTask install_sdk(UiHandle app, std::optional<std::string> version,
                        std::optional<std::string> label) {
  return run_sdk_operation(kInstall, std::move(app), std::move(version), std::move(label));
}

CommandTask uninstall_sdk(UiHandle app, std::optional<std::string> version,
                          std::optional<std::string> label) {
  return run_sdk_operation(kUninstall, std::move(app), std::move(version), std::move(label));
}

}  // namespace stowline
