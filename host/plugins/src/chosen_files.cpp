/*
 * Keeps one process-wide set of paths that open dialogs handed back, behind a mutex.
 * record_open_dialog_answer adds to it and was_chosen_in_open_dialog tests exact membership.
 * Nothing ever removes a path, so a path stays readable once chosen.
 */
#include "host/plugins/chosen_files.h"

#include <mutex>
#include <unordered_set>

namespace host::plugins {
namespace {

struct Chosen {
  std::mutex mu;
  std::unordered_set<std::string> paths;
};

Chosen& chosen() {
  static Chosen c;
  return c;
}

}  // namespace

bool was_chosen_in_open_dialog(const std::string& path) {
  std::lock_guard lock(chosen().mu);
  return chosen().paths.contains(path);
}

void record_open_dialog_answer(const nlohmann::json& answer) {
  std::lock_guard lock(chosen().mu);
  if (answer.is_string()) chosen().paths.insert(answer.get<std::string>());
  if (!answer.is_array()) return;
  for (const auto& path : answer) {
    if (path.is_string()) chosen().paths.insert(path.get<std::string>());
  }
}

}  // namespace host::plugins
