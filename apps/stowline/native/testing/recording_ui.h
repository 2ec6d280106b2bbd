#pragma once
// A UiSink for tests: keeps every UI event and notification in the order they came,
// and can refuse the emits of chosen events or every notification.
//     auto ui = std::make_shared<RecordingUi>();
//     UiHandle app(ui);
//     ... run a command with `app` ...
//     EXPECT_EQ(ui->events()[0].name, "progress");
// and run_command(body(...)) runs a task body to its end on a pool of its own.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <optional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "commands.h"
#include "ui_output.h"

namespace stowline {

class RecordingUi : public UiSink {
 public:
  struct Event {
    std::string name;
    nlohmann::json payload;
    std::string text;  // the payload as the windows would receive it
  };
  struct Notification {
    std::string title;
    std::string body;
  };

  // The host's error text a refused emit or notification reports.
  static constexpr std::string_view kRefusal = "refused by the test";

  korvo::Result<void> emit(std::string_view event, const nlohmann::json& payload) override {
    return keep(event, payload, payload.dump());
  }

  korvo::Result<void> emit_text(std::string_view event, std::string payload) override {
    // A text that is not JSON is kept with a discarded payload: tests see it in `text`.
    auto parsed = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
    return keep(event, std::move(parsed), std::move(payload));
  }

  korvo::Result<void> notify(std::string_view title, std::string_view body) override {
    std::lock_guard lock(mu_);
    if (refuse_notifications_) return korvo::error(std::string(kRefusal));
    notifications_.push_back({std::string(title), std::string(body)});
    changed_.notify_all();
    return {};
  }

  void refuse(std::string event) {
    std::lock_guard lock(mu_);
    refused_.insert(std::move(event));
  }
  void refuse_notifications() {
    std::lock_guard lock(mu_);
    refuse_notifications_ = true;
  }

  // While held, every emit waits (the emitting thread stands still) until release().
  void hold() {
    std::lock_guard lock(mu_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mu_);
    held_ = false;
    changed_.notify_all();
  }

  std::vector<Event> events() const {
    std::lock_guard lock(mu_);
    return events_;
  }
  std::vector<Notification> notifications() const {
    std::lock_guard lock(mu_);
    return notifications_;
  }

  // Waits until at least `n` events were emitted; false when `timeout` passed first.
  bool wait_for_events(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, timeout, [&] { return events_.size() >= n; });
  }

 private:
  korvo::Result<void> keep(std::string_view event, nlohmann::json payload, std::string text) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return !held_; });
    if (refused_.count(std::string(event))) return korvo::error(std::string(kRefusal));
    events_.push_back({std::string(event), std::move(payload), std::move(text)});
    changed_.notify_all();
    return {};
  }

  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::set<std::string> refused_;
  bool refuse_notifications_ = false;
  bool held_ = false;
  std::vector<Event> events_;
  std::vector<Notification> notifications_;
};

namespace detail {
inline host::Task<void> keep_result(std::optional<CommandResult>& out, CommandTask task) {
  out.emplace(co_await std::move(task));
}
}  // namespace detail

// Runs a command task to its end on a single worker of its own and gives its answer.
inline CommandResult run_command(CommandTask task) {
  boost::asio::thread_pool pool(1);
  std::optional<CommandResult> out;
  boost::asio::co_spawn(pool, detail::keep_result(out, std::move(task)), boost::asio::use_future).get();
  return std::move(*out);
}

}  // namespace stowline
