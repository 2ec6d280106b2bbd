/*
 * Checks the three package operations that run without the service and report through a
 * RecordingUi. Each one emits eleven progress events, from 0 to 100 in steps of 10, then sends an
 * optional notification and answers with a JSON string. The cases are parameterized by
 * OperationCase. Separate tests cover an empty id, a refused event, which stops the command and
 * writes to stderr, and a refused notification, which keeps the answer.
 */
#include <gtest/gtest.h>

#include "commands.h"
#include "testing/recording_ui.h"

namespace stowline {
namespace {

using nlohmann::json;

struct OperationCase {
  CommandTask (*body)(UiHandle, std::string);
  std::string operation;
  std::string first;      // message at 0
  std::string step_word;  // "Installing", ...
  // nullopt means that no notification is expected, as with remove.
  std::optional<std::string> notification;
  std::string result;
};

class PackageOperationTest : public testing::TestWithParam<OperationCase> {};

TEST_P(PackageOperationTest, SendsElevenEventsThenNotifiesAndAnswers) {
  const OperationCase& c = GetParam();
  auto ui = std::make_shared<RecordingUi>();
  auto r = run_command(c.body(UiHandle(ui), "pkg.one"));
  ASSERT_TRUE(r) << r.error();
  // The expected answer is the JSON dump of a string, so it includes the quotes.
  EXPECT_EQ(r->text(), json(c.result).dump());

  auto events = ui->events();
  ASSERT_EQ(events.size(), 11u);
  for (std::size_t n = 0; n < events.size(); ++n) {
    // For example, n = 3 gives "Installing package pkg.one... (30%)".
    std::string message = n == 0 ? c.first
                                 : c.step_word + " package pkg.one... (" + std::to_string(n * 10) + "%)";
    // Progress is n * 10, so the eleventh event, n = 10, reaches 100.
    json expected = {{"operation", c.operation},  {"process_id", "pkg.one"}, {"progress", n * 10},
                     {"max_progress", 100},       {"value_format", "percent"}, {"message", message},
                     {"package_id", "pkg.one"}};
    EXPECT_EQ(events[n].name, "progress");
    EXPECT_EQ(events[n].payload, expected) << n;
  }
  auto notes = ui->notifications();
  if (c.notification) {
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "Korvo Stowline");
    EXPECT_EQ(notes[0].body, *c.notification);
  } else {
    EXPECT_TRUE(notes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, PackageOperationTest,
    testing::Values(
        OperationCase{&install_package, "install_package", "Starting installation of package pkg.one", "Installing",
                      "The pkg.one installation has been completed successfully.",
                      "Package pkg.one installation completed"},
        OperationCase{&update_package, "update_package", "Starting update of package pkg.one", "Updating",
                      "The pkg.one update has been completed successfully.", "Package pkg.one update completed"},
        OperationCase{&remove_package, "remove_package", "Starting removal of package pkg.one", "Removing",
                      std::nullopt, "Package pkg.one removal completed"}));

// An empty id is used as-is, which leaves a double space in the answer.
TEST(PackageOperation, EmptyIdentifierIsAccepted) {
  auto ui = std::make_shared<RecordingUi>();
  auto r = run_command(remove_package(UiHandle(ui), ""));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text(), "\"Package  removal completed\"");
  auto events = ui->events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].payload["message"], "Starting removal of package ");
  EXPECT_EQ(events[0].payload["process_id"], "");
  EXPECT_EQ(events[0].payload["package_id"], "");
}

// A refused progress event ends the command with an error naming the event. The same text plus a
// newline goes to stderr, and no notification is sent.
TEST(PackageOperation, RefusedEmitStopsTheCommandWithTheEventNamed) {
  auto ui = std::make_shared<RecordingUi>();
  ui->refuse("progress");
  testing::internal::CaptureStderr();
  auto r = run_command(install_package(UiHandle(ui), "p"));
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Failed to emit progress event: refused by the test");
  EXPECT_EQ(err, "Failed to emit progress event: refused by the test\n");
  EXPECT_TRUE(ui->notifications().empty());
}

// A failed notification is only written to stderr. The command still succeeds.
TEST(PackageOperation, FailedNotificationLeavesTheAnswer) {
  auto ui = std::make_shared<RecordingUi>();
  ui->refuse_notifications();
  testing::internal::CaptureStderr();
  auto r = run_command(install_package(UiHandle(ui), "p"));
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->text(), "\"Package p installation completed\"");
  EXPECT_EQ(err, "Failed to send notification: refused by the test\n");
}

}  // namespace
}  // namespace stowline
