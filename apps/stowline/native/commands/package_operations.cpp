// install_package, update_package and remove_package: a fixed run of eleven "progress"
// events, 0 to 100 in steps of ten, with a timer wait before each step, then a
// notification (install and update) and the completion text.

#include <chrono>
#include <string>

#include "commands.h"
#include "model/text.h"

namespace stowline {
namespace {

using std::chrono::milliseconds;

struct PackageOperation {
  std::string_view operation;  // `operation` of every event
  milliseconds step_wait;      // waited before each of the ten steps
  std::string_view first;         // the event at 0; {} = package id
  std::string_view step;          // the events at 10..100; {} = package id, then the value
  std::string_view notification;  // {} = package id; empty: none
  std::string_view result;        // {} = package id
};

constexpr PackageOperation kInstallSdkPackage{
    "install_package", milliseconds(300), "Starting installation of package {}",
    "Installing package {}... ({}%)", "The {} installation has been completed successfully.",
    "Package {} installation completed"};
constexpr PackageOperation kUpdateSdkPackage{
    "update_package", milliseconds(400), "Starting update of package {}", "Updating package {}... ({}%)",
    "The {} update has been completed successfully.", "Package {} update completed"};
constexpr PackageOperation kRemoveSdkPackage{
    "remove_package", milliseconds(350), "Starting removal of package {}", "Removing package {}... ({}%)", "",
    "Package {} removal completed"};

CommandTask run_package_operation(const PackageOperation& op, UiHandle app, std::string package_id) {
  ProgressEvent event{.operation = std::string(op.operation),
                      .process_id = package_id,
                      .progress = 0,
                      .max_progress = 100,
                      .value_format = std::string(kPercentFormat),
                      .message = fill(op.first, {package_id}),
                      .package_id = package_id};
  if (auto r = emit_progress_event(app, event); !r) co_return korvo::error(r.error());
  for (std::uint32_t progress = 10; progress <= 100; progress += 10) {
    co_await host::sleep_for(op.step_wait);
    event.progress = progress;
    event.message = fill(op.step, {package_id, std::to_string(progress)});
    if (auto r = emit_progress_event(app, event); !r) co_return korvo::error(r.error());
  }
  if (!op.notification.empty()) {
    send_notification(app, kNotificationTitle, fill(op.notification, {package_id}));
  }
  co_return json_answer(fill(op.result, {package_id}));
}

}  // namespace

CommandTask install_package(UiHandle app, std::string package_id) {
  return run_package_operation(kInstallSdkPackage, std::move(app), std::move(package_id));
}

CommandTask update_package(UiHandle app, std::string package_id) {
  return run_package_operation(kUpdateSdkPackage, std::move(app), std::move(package_id));
}

CommandTask remove_package(UiHandle app, std::string package_id) {
  return run_package_operation(kRemoveSdkPackage, std::move(app), std::move(package_id));
}

}  // namespace stowline
