// The test seam of the desktop calls (see host/plugins/testing.h).
#include <deque>
#include <mutex>

#include "common.h"
#include "desktop.h"
#include "host/plugins/testing.h"

namespace host::plugins {

namespace {

// One process-wide record of what the desktop calls were asked to do, guarded by `mu`; every
// reader and writer below takes that lock.
struct Seam {
  std::mutex mu;
  // Queued dialog answers, handed out first in, first out by next_answer.
  std::deque<nlohmann::json> answers;
  nlohmann::json shown = nlohmann::json::array();
  std::vector<std::string> urls;
  std::vector<std::string> moves;
  std::vector<std::string> toggles;
};

// A function-local static, so the record is built on first use and shared by every call.
Seam& seam() {
  static Seam s;
  return s;
}

// Records the request, then answers with the oldest queued answer or, when none is queued, with
// `fallback`: null for file dialogs, false for messages.
nlohmann::json next_answer(nlohmann::json request, nlohmann::json fallback) {
  auto& s = seam();
  std::lock_guard lock(s.mu);
  s.shown.push_back(std::move(request));
  if (s.answers.empty()) return fallback;
  auto a = std::move(s.answers.front());
  s.answers.pop_front();
  return a;
}

}  // namespace

namespace testing {

void queue_dialog_answer(nlohmann::json answer) {
  std::lock_guard lock(seam().mu);
  seam().answers.push_back(std::move(answer));
}

// Returns a copy taken under the lock, so dialogs shown later do not change it.
nlohmann::json dialogs_shown() {
  std::lock_guard lock(seam().mu);
  return seam().shown;
}

std::vector<std::string> launched_urls() {
  std::lock_guard lock(seam().mu);
  return seam().urls;
}

std::vector<std::string> window_moves() {
  std::lock_guard lock(seam().mu);
  return seam().moves;
}

std::vector<std::string> maximize_toggles() {
  std::lock_guard lock(seam().mu);
  return seam().toggles;
}

}  // namespace testing

namespace detail {

void track_pointer_presses() {}

korvo::Result<void> begin_window_move(const Window& window) {
  std::lock_guard lock(seam().mu);
  seam().moves.push_back(window.label());
  return {};
}

korvo::Result<void> toggle_window_maximize(const Window& window) {
  {
    std::lock_guard lock(seam().mu);
    seam().toggles.push_back(window.label());
  }
  return maximize_or_restore(window);
}

void show_file_dialog(const FileDialogRequest& request, DialogDone done) {
  auto shown = to_json(request);
  shown["dialog"] = request.save ? "save" : "open";
  done(next_answer(std::move(shown), nullptr));
}

void show_message(const MessageRequest& request, DialogDone done) {
  auto shown = to_json(request);
  shown["dialog"] = "message";
  done(next_answer(std::move(shown), false));
}

korvo::Result<void> launch_uri(const std::string& uri) {
  std::lock_guard lock(seam().mu);
  seam().urls.push_back(uri);
  return {};
}

}  // namespace detail

}  // namespace host::plugins
