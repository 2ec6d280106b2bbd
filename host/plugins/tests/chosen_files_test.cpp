// The record of the files open dialogs handed back to pages.
#include <gtest/gtest.h>

#include "host/plugins/chosen_files.h"

namespace host::plugins {
namespace {

using nlohmann::json;

TEST(ChosenFiles, OnlyWhatAnOpenDialogHandedBackCounts) {
  record_open_dialog_answer(json("/home/u/one.txt"));
  record_open_dialog_answer(json::array({"/home/u/two.txt", "/home/u/three.txt"}));
  record_open_dialog_answer(json(nullptr));
  record_open_dialog_answer(json::array({7, nullptr}));
  struct Case {
    std::string path;
    bool chosen;
  };
  const std::vector<Case> cases = {
      {"/home/u/one.txt", true},
      {"/home/u/two.txt", true},
      {"/home/u/three.txt", true},
      {"/etc/passwd", false},
      {"/home/u/../u/one.txt", false},  // the same file, named otherwise
      {"/home/u/one.txt/", false},
      {"", false},
      {"7", false},
  };
  for (const auto& c : cases) EXPECT_EQ(was_chosen_in_open_dialog(c.path), c.chosen) << c.path;
}

}  // namespace
}  // namespace host::plugins
