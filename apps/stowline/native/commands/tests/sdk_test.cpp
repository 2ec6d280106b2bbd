/*
 * Exercises the SDK install and uninstall commands against the simulated HTTP service, checking
 * for each run the request sent, the result text, the events and notifications recorded by a
 * RecordingUi, and the trace lines. Table-driven tests replace ui, app and the recorded request
 * log before each case, so each expectation counts only that case's traffic. The failure table
 * shows the order of effects: the start event goes out before the request, a failure leaves
 * progress at 0 with a failure message, and a notification follows only when the service answered
 * with a non-success status. The last test runs an install against the demo service and checks
 * that the service's reported state changes.
 */
#include "service/demo_service.h"
#include "testing/service_test.h"

namespace stowline {
namespace {

using testing::run;
using testing::run_traced;
using testing::show;
using O = std::optional<std::string>;

// Adds nothing of its own; the ui, app, answer, script, sim and targets helpers used unqualified
// below come from ServiceTest.
class SdkOperationTest : public testing::ServiceTest {};

// One progress payload as the commands send it.
std::string progress(const char* operation, const char* process_id, int value, const char* message) {
  // Every SDK event carries max_progress 100, value_format "percent" and a null package_id, so
  // only operation, process_id, the value and the message vary between expectations.
  nlohmann::json p = {{"operation", operation}, {"process_id", process_id}, {"progress", value},
                      {"max_progress", 100},    {"value_format", "percent"}, {"message", message},
                      {"package_id", nullptr}};
  // nlohmann::json objects keep their keys sorted, so the dump does not depend on the initializer
  // order and matches how show() renders a recorded event.
  return "progress " + p.dump();
}

TEST_F(SdkOperationTest, InstallSucceeds) {
  // version and label are the command's arguments and reply is the service's body; body is the
  // expected request JSON; process_id, start, complete, notice and answer are the expected
  // outputs.
  struct Case {
    O version, label;
    const char* reply;
    const char* body;
    const char* process_id;
    const char* start;
    const char* complete;
    const char* notice;
    const char* answer;
  };
  // Case by case: with no version and no label, the request body is {}, the process id is "SDK"
  // and the texts say "Latest". A label containing "TV" selects the TV start text and becomes the
  // process id, and a string "message" in the reply, quotes included, becomes the result. Case
  // three's numeric message falls back to the version text, and the version becomes the process
  // id. A lowercase "tv" label keeps the default start text. An empty label and an empty message
  // are both kept as they are.
  const std::vector<Case> cases = {
      {{}, {}, "{}", "{}", "SDK", "Starting Korvo SDK installation",
       R"({"operation":"install","success":true,"version":null})",
       "The latest Korvo installation has been completed successfully.",
       R"("Latest SDK installation completed")"},
      {"9.0", "Korvo TV 9.0", R"({"message":"done \"9\""})", R"({"label":"Korvo TV 9.0","version":"9.0"})",
       "Korvo TV 9.0", "Starting TV SDK installation",
       R"({"operation":"install","success":true,"version":"9.0"})",
       "The 9.0 Korvo installation has been completed successfully.", R"("done \"9\"")"},
      {"8.0", {}, R"({"message":5})", R"({"version":"8.0"})", "8.0", "Starting Korvo SDK installation",
       R"({"operation":"install","success":true,"version":"8.0"})",
       "The 8.0 Korvo installation has been completed successfully.",
       R"("SDK version 8.0 installation completed")"},
      {{}, "tv", R"([1])", R"({"label":"tv"})", "tv", "Starting Korvo SDK installation",
       R"({"operation":"install","success":true,"version":null})",
       "The latest Korvo installation has been completed successfully.",
       R"("Latest SDK installation completed")"},
      {{}, "", R"({"message":""})", R"({"label":""})", "", "Starting Korvo SDK installation",
       R"({"operation":"install","success":true,"version":null})",
       "The latest Korvo installation has been completed successfully.", R"("")"},
  };
  for (const Case& c : cases) {
    // Tags each failure with the expected request body, which is unique per case.
    SCOPED_TRACE(c.body);
    // A fresh UI and handle stop events and notifications from earlier cases from piling up;
    // clearing requests keeps the size()==1 check below per case.
    ui = std::make_shared<RecordingUi>();
    app = UiHandle(ui);
    sim().clear_requests();
    // A 201 reply is accepted as success, not only 200.
    answer("POST", "/sdk-install", 201, c.reply);
    // run_traced returns the command's result together with the lines the command traced while
    // running.
    auto [result, lines] = run_traced(install_sdk(app, c.version, c.label));
    EXPECT_EQ(show(result), c.answer);
    ASSERT_EQ(sim().requests().size(), 1u);
    EXPECT_EQ(sim().requests()[0].target, "/api/v1/sdk-install");
    EXPECT_EQ(sim().requests()[0].body, c.body);
    // The JSON content type is sent even when the body is only "{}".
    EXPECT_EQ(sim().requests()[0].header("Content-Type"), "application/json");
    // Exactly three events in order: start at 0, completion at 100 with a fixed text, then
    // sdk-operation-complete with operation, success and version.
    EXPECT_EQ(show(ui->events()),
              (std::vector<std::string>{
                  progress("install_sdk", c.process_id, 0, c.start),
                  progress("install_sdk", c.process_id, 100, "SDK installation completed"),
                  std::string("sdk-operation-complete ") + c.complete}));
    // Each notification is the same title prefix followed by the message.
    EXPECT_EQ(show(ui->notifications()), std::vector<std::string>{std::string("Korvo Stowline: ") + c.notice});
    // Only the START trace line ends with value_format; the COMPLETE line stops at max_progress.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         std::string("[PROGRESS_EMIT] SDK Install START - process_id: ") + c.process_id +
                             ", progress: 0, max_progress: 100, value_format: percent",
                         std::string("[PROGRESS_EMIT] SDK Install COMPLETE - process_id: ") + c.process_id +
                             ", progress: 100, max_progress: 100"}));
  }
}

TEST_F(SdkOperationTest, UninstallUsesItsOwnTexts) {
  answer("POST", "/sdk-uninstall", 200, "{}");
  // The label "TV 7" is the process id and, because it contains "TV", picks the TV start text; the
  // empty reply "{}" makes the result fall back to the version text.
  auto [result, lines] = run_traced(uninstall_sdk(app, O("7.0"), O("TV 7")));
  EXPECT_EQ(show(result), R"("SDK version 7.0 uninstallation completed")");
  EXPECT_EQ(targets(), std::vector<std::string>{"POST /api/v1/sdk-uninstall"});
  EXPECT_EQ(show(ui->events()),
            (std::vector<std::string>{
                progress("uninstall_sdk", "TV 7", 0, "Starting TV SDK uninstallation"),
                progress("uninstall_sdk", "TV 7", 100, "SDK uninstallation completed"),
                R"(sdk-operation-complete {"operation":"uninstall","success":true,"version":"7.0"})"}));
  EXPECT_EQ(show(ui->notifications()),
            std::vector<std::string>{
                "Korvo Stowline: The 7.0 Korvo uninstallation has been completed successfully."});
  // Unlike install, the uninstall START line has no value_format part.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[PROGRESS_EMIT] SDK Uninstall START - process_id: TV 7, progress: 0, max_progress: 100",
                       "[PROGRESS_EMIT] SDK Uninstall COMPLETE - process_id: TV 7, progress: 100, max_progress: 100"}));
}

TEST_F(SdkOperationTest, Failures) {
  // install picks which command runs, and setup arranges the service's reply for it; error_start
  // is compared as a prefix because send errors go on with URL details.
  struct Case {
    const char* name;
    bool install;
    std::function<void()> setup;
    const char* error_start;
    std::vector<std::string> events;
    std::vector<std::string> notices;
  };
  // Non-success statuses, including 199 and 300, report the status and reason and produce a
  // failure notification. A 204 with no body and a 200 whose body stops short of its
  // Content-Length of 50 both fail JSON decoding, and a hang-up fails the send. Those last three
  // end with the same failure event but with no notification.
  const std::vector<Case> cases = {
      {"refused", true, [&] { answer("POST", "/sdk-install", 500, R"({"message":"x"})"); },
       "error: SDK installation failed with status: 500 Internal Server Error",
       {progress("install_sdk", "9.0", 0, "Starting Korvo SDK installation"),
        progress("install_sdk", "9.0", 0, "SDK installation failed")},
       {"Korvo Stowline: The 9.0 Korvo installation has failed."}},
      {"199", true, [&] { answer("POST", "/sdk-install", 199, "{}"); },
       "error: SDK installation failed with status: 199 <unknown status code>",
       {progress("install_sdk", "9.0", 0, "Starting Korvo SDK installation"),
        progress("install_sdk", "9.0", 0, "SDK installation failed")},
       {"Korvo Stowline: The 9.0 Korvo installation has failed."}},
      {"300", false, [&] { answer("POST", "/sdk-uninstall", 300, "{}"); },
       "error: SDK uninstallation failed with status: 300 Multiple Choices",
       {progress("uninstall_sdk", "9.0", 0, "Starting Korvo SDK uninstallation"),
        progress("uninstall_sdk", "9.0", 0, "SDK uninstallation failed")},
       {"Korvo Stowline: The 9.0 Korvo uninstallation has failed."}},
      {"204 without body", true, [&] { answer("POST", "/sdk-install", 204, ""); },
       "error: Failed to parse SDK installation response: error decoding response body",
       {progress("install_sdk", "9.0", 0, "Starting Korvo SDK installation"),
        progress("install_sdk", "9.0", 0, "SDK installation failed")},
       {}},
      {"body cut short", true,
       [&] { script("POST", "/sdk-install", sim::Script::bytes("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"me")); },
       "error: Failed to parse SDK installation response: error decoding response body",
       {progress("install_sdk", "9.0", 0, "Starting Korvo SDK installation"),
        progress("install_sdk", "9.0", 0, "SDK installation failed")},
       {}},
      {"not sent", false, [&] { script("POST", "/sdk-uninstall", sim::Script::hang_up()); },
       "error: Failed to send SDK uninstallation request: error sending request for url (",
       {progress("uninstall_sdk", "9.0", 0, "Starting Korvo SDK uninstallation"),
        progress("uninstall_sdk", "9.0", 0, "SDK uninstallation failed")},
       {}},
  };
  for (const Case& c : cases) {
    // Each case gets a new UI so its event and notification lists start empty.
    ui = std::make_shared<RecordingUi>();
    app = UiHandle(ui);
    c.setup();
    // With version "9.0" and no label, the process id is the version and the start text is the
    // default one.
    auto result = run(c.install ? install_sdk(app, O("9.0"), std::nullopt)
                                : uninstall_sdk(app, O("9.0"), std::nullopt));
    // Streams the case name and the actual text so a mismatch shows which case failed.
    EXPECT_TRUE(show(result).starts_with(c.error_start)) << c.name << ": " << show(result);
    EXPECT_EQ(show(ui->events()), c.events) << c.name;
    EXPECT_EQ(show(ui->notifications()), c.notices) << c.name;
  }
}

TEST_F(SdkOperationTest, RefusedStartEventStopsBeforeTheRequest) {
  // Refusing "progress" makes the very first emit fail before anything else happens.
  ui->refuse("progress");
  ::testing::internal::CaptureStderr();
  auto result = run(install_sdk(app, std::nullopt, std::nullopt));
  std::string err = ::testing::internal::GetCapturedStderr();
  // The emit failure is returned with the UI's refusal text appended.
  EXPECT_EQ(show(result), std::string("error: Failed to emit progress event: ") +
                              std::string(RecordingUi::kRefusal));
  // The same refusal text is also written to stderr.
  EXPECT_NE(err.find(RecordingUi::kRefusal), std::string::npos);
  // No request reached the service, so the start event is emitted before the request is sent.
  EXPECT_TRUE(targets().empty());
  EXPECT_TRUE(ui->notifications().empty());
}

TEST_F(SdkOperationTest, RefusedCompletionEventStopsBeforeTheNotification) {
  answer("POST", "/sdk-install", 200, "{}");
  // Only the completion event is refused, after the request succeeded and both progress events
  // were recorded.
  ui->refuse("sdk-operation-complete");
  ::testing::internal::CaptureStderr();
  auto result = run(install_sdk(app, std::nullopt, std::nullopt));
  ::testing::internal::GetCapturedStderr();
  // The result converts to false, so the refused completion turns the whole command into an error.
  EXPECT_FALSE(result);
  EXPECT_EQ(ui->events().size(), 2u);
  // The notification is sent only after the completion event succeeds.
  EXPECT_TRUE(ui->notifications().empty());
}

TEST_F(SdkOperationTest, FailedNotificationChangesNothing) {
  answer("POST", "/sdk-install", 200, "{}");
  // A refused notification is only logged to stderr; the result below is still the success text.
  ui->refuse_notifications();
  ::testing::internal::CaptureStderr();
  auto result = run(install_sdk(app, std::nullopt, std::nullopt));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(show(result), R"("Latest SDK installation completed")");
  EXPECT_NE(err.find("Failed to send notification: "), std::string::npos);
}

}  // namespace
}  // namespace stowline

namespace stowline {
namespace {

// Against the demo service: installing a TV SDK version changes what the service reports.
TEST_F(SdkOperationTest, InstallChangesTheDemoServiceState) {
  // The demo service is built on the simulator's data directory and attached to it, so the
  // commands read and change its state instead of canned answers.
  sim::DemoService demo(sim().data_dir().string(), sim::DemoOptions{std::chrono::milliseconds(5), 2});
  demo.attach(sim());
  auto before = testing::run(get_available_platform_versions_with_status());
  ASSERT_TRUE(before) << before.error();
  // installed_versions maps keys of the form "<version>-TV" to booleans.
  auto installed = nlohmann::json::parse(before->text())["installed_versions"];
  std::string version;
  // Takes a TV version not yet installed, cutting the three-character "-TV" suffix, so "9.0-TV":
  // false gives "9.0". Keys iterate in sorted order, so if several qualify the last one wins.
  for (auto& [key, flag] : installed.items()) {
    if (key.ends_with("-TV") && !flag.get<bool>()) version = key.substr(0, key.size() - 3);
  }
  ASSERT_FALSE(version.empty()) << installed.dump();

  // The label "TV" is passed as well.
  auto result = testing::run(install_sdk(app, version, std::string("TV")));
  ASSERT_TRUE(result) << result.error();
  // The last recorded event is the completion event, emitted only on success.
  EXPECT_EQ(ui->events().back().name, "sdk-operation-complete");

  auto after = testing::run(get_available_platform_versions_with_status());
  ASSERT_TRUE(after) << after.error();
  // After the install, the same key reports true.
  EXPECT_EQ(nlohmann::json::parse(after->text())["installed_versions"][version + "-TV"], true);
  sim().stop();
}

}  // namespace
}  // namespace stowline
