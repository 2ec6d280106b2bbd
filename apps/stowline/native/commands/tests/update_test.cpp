/*
 * Tests the SDK reset, update check, TV zip update and update installation commands against the
 * simulated service. fast() shortens the reset pause and the repository resolution limit so the
 * timing checks run in fractions of a second, and reset_events flattens the recorded events into
 * "progress message" strings after checking that each one is a reset event. Installation fetches
 * two repository locations first and resolves their hosts through a FakeLookup within the
 * resolution limit. It posts the update only when every host checked is reachable. The last test
 * runs two installs at once to show that a stalled lookup delays only its own command.
 */
#include <chrono>
#include <mutex>

#include <future>

#include "host/runtime.h"
#include "korvo/net/fake_lookup.h"
#include "testing/service_test.h"
#include "commands/update.h"

namespace stowline {
namespace {

using namespace std::chrono_literals;
using testing::run;
using testing::run_traced;
using testing::show;

class UpdateTest : public testing::ServiceTest {
 protected:
  // Only reset_step and repository_resolve are shortened; all other timings keep their defaults.
  ServiceTimings fast() {
    ServiceTimings t;
    t.reset_step = 100ms;
    t.repository_resolve = 200ms;
    return t;
  }
  // The EXPECTs run inside the helper, so any event that is not a reset event, or that has a
  // process id, fails the calling test. get<> throws if progress is not an integer or message is
  // not a string.
  std::vector<std::string> reset_events() {
    std::vector<std::string> out;
    for (const auto& e : ui->events()) {
      EXPECT_EQ(e.payload["operation"], "sdk_reset");
      EXPECT_TRUE(e.payload["process_id"].is_null());
      out.push_back(std::to_string(e.payload["progress"].get<int>()) + " " +
                    e.payload["message"].get<std::string>());
    }
    return out;
  }
};

// Reset stages in the order they are reported; failure cases compare a prefix of this list to see
// how far the reset got.
const std::vector<std::string> kAllResetSteps = {
    "0 Starting SDK reset",          "10 Resetting SDK configuration",
    "20 Initializing SDK",           "60 Downloading package lists",
    "80 Installing core applications", "100 SDK reset completed successfully"};

TEST_F(UpdateTest, ResetRunsEveryStepWithTimedWaits) {
  // "not read" is not JSON, yet the reset succeeds, so only the status of the start-reset reply is
  // used.
  answer("POST", "/sdk-start-reset", 200, "not read");
  answer("POST", "/sdk-init", 200, R"({"status":"reset ok"})");
  auto started = std::chrono::steady_clock::now();
  auto [result, lines] = run_traced(sdk_reset(app, fast()));
  // Enforces a lower bound of 200ms, so the timed waits between steps really happen with fast()'s
  // 100ms step.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
  // The result is the "status" string from the init reply.
  EXPECT_EQ(show(result), R"("reset ok")");
  EXPECT_EQ(reset_events(), kAllResetSteps);
  EXPECT_EQ(targets(), (std::vector<std::string>{"POST /api/v1/sdk-start-reset", "POST /api/v1/sdk-init"}));
  // The start-reset request carries no body and no Content-Type, while init sends JSON with fixed
  // options.
  EXPECT_EQ(sim().requests()[0].body, "");
  EXPECT_FALSE(sim().requests()[0].header("Content-Type"));
  EXPECT_EQ(sim().requests()[1].body,
            R"({"forceReinstall":true,"platform":"linux","proxy":null,"skipCoreApps":false})");
  // The reset writes no trace lines.
  EXPECT_TRUE(lines.empty());
}

TEST_F(UpdateTest, ResetOutcomes) {
  struct Case {
    const char* name;
    int start_status;
    // A zero here makes the loop script a hang-up instead of an answer.
    int init_status;  // 0: the init request is not answered
    const char* init_body;
    const char* answer;
    size_t steps;     // how many of the six steps were sent
    size_t requests;
  };
  // Worked outcomes: a non-string or missing "status" falls back to the final step's text, and a
  // 201 counts as success. A refused start stops after two steps and one request. Any init
  // failure, whether a refused status, a body that is not JSON or a hang-up, stops after three
  // steps and two requests.
  for (const Case& c : std::vector<Case>{
           {"status not text", 200, 200, R"({"status":1})", R"("SDK reset completed successfully")", 6, 2},
           {"empty object", 200, 201, "{}", R"("SDK reset completed successfully")", 6, 2},
           {"start refused", 500, 200, "{}",
            "error: Failed to start SDK reset with status: 500 Internal Server Error", 2, 1},
           {"init refused", 200, 500, R"({"status":"x"})",
            "error: Failed to initialize SDK with status: 500 Internal Server Error", 3, 2},
           {"init not JSON", 200, 200, "garbage",
            "error: Failed to parse SDK initialization response: error decoding response body", 3, 2},
           {"init not answered", 200, 0, "",
            "error: Failed to initialize SDK: error sending request for url (", 3, 2},
       }) {
    ui = std::make_shared<RecordingUi>();
    app = UiHandle(ui);
    // Clearing the log lets targets().size() count this case's requests only.
    sim().clear_requests();
    answer("POST", "/sdk-start-reset", c.start_status, "{}");
    if (c.init_status)
      answer("POST", "/sdk-init", c.init_status, c.init_body);
    else
      script("POST", "/sdk-init", sim::Script::hang_up());
    auto result = run(sdk_reset(app, fast()));
    EXPECT_TRUE(show(result).starts_with(c.answer)) << c.name << ": " << show(result);
    // The expected events are the first c.steps entries of the full list.
    EXPECT_EQ(reset_events(), std::vector<std::string>(kAllResetSteps.begin(), kAllResetSteps.begin() + c.steps))
        << c.name;
    EXPECT_EQ(targets().size(), c.requests) << c.name;
  }
}

TEST_F(UpdateTest, CheckForUpdateReadsOnlyTheLiteralTrue) {
  struct Case {
    int status;
    const char* body;
    const char* answer;
  };
  // Only a JSON boolean true counts, whatever the status, so even the 500 reply gives true. The
  // string "true", null, a missing key and an array give false. An HTML body fails to parse, and
  // the hang-up after the loop fails to send.
  for (const Case& c : std::vector<Case>{
           {200, R"({"updateAvailable":true})", "true"},
           {500, R"({"updateAvailable":true})", "true"},
           {200, R"({"updateAvailable":"true"})", "false"},
           {200, R"({"updateAvailable":null})", "false"},
           {200, "{}", "false"},
           {200, "[true]", "false"},
           {404, "<html>", "error: Failed to parse update check response: error decoding response body"},
       }) {
    answer("GET", "/available-update", c.status, c.body);
    EXPECT_TRUE(show(run(check_for_update())).starts_with(c.answer)) << c.body;
  }
  script("GET", "/available-update", sim::Script::hang_up());
  EXPECT_TRUE(show(run(check_for_update())).starts_with("error: Failed to check for updates: error sending request"));
}

TEST_F(UpdateTest, TvZipUpdate) {
  struct Case {
    int status;
    const char* body;
    const char* answer;
  };
  // A string message is returned as is, even when empty, and a non-string falls back to a fixed
  // text. An empty 204 fails to decode, and 503 is reported with its status.
  for (const Case& c : std::vector<Case>{
           {200, R"({"message":"TV updated"})", R"("TV updated")"},
           {200, R"({"message":""})", R"("")"},
           {200, R"({"message":3})", R"("TV SDK update check completed")"},
           {204, "", "error: Failed to parse TV SDK update response: error decoding response body"},
           {503, "{}", "error: Failed to check for TV SDK update with status: 503 Service Unavailable"},
       }) {
    answer("POST", "/update-tv-zip", c.status, c.body);
    EXPECT_TRUE(show(run(update_tv_zip())).starts_with(c.answer)) << c.body;
  }
  script("POST", "/update-tv-zip", sim::Script::hang_up());
  EXPECT_TRUE(show(run(update_tv_zip())).starts_with("error: Failed to check for TV SDK update: error sending"));
  // update_tv_zip emits no UI events.
  EXPECT_TRUE(ui->events().empty());
}

TEST_F(UpdateTest, InstallUpdateChecksRepositoriesThenUpdates) {
  struct Case {
    // korvo and tv are the two locations returned by the repository route; resolved is the list of
    // host:port pairs the lookup is expected to be asked for, in order.
    const char* korvo;
    const char* tv;
    std::vector<std::string> resolved;
    bool reachable;
  };
  // Default ports are filled in (https 443, http 80), explicit ports kept, credentials dropped and
  // IPv6 brackets removed. Windows paths, file URLs, ftp URLs and text that is not a URL are not
  // looked up. When the first host fails, the second is never asked, which is why the bad and
  // stall cases list one name.
  for (const Case& c : std::vector<Case>{
           {"https://repo.example/sdk/", "http://tv.example:8080/tv/", {"repo.example:443", "tv.example:8080"}, true},
           {"http://user:pw@repo.example/", "C:\\repo\\tv.zip", {"repo.example:80"}, true},
           {"https://[::1]:9443/x", "file:///tmp/tv.zip", {"::1:9443"}, true},
           {"not a url", "ftp://tv.example/", {}, true},
           {"https://bad.example/", "https://tv.example/", {"bad.example:443"}, false},
           {"https://stall.example/", "https://tv.example/", {"stall.example:443"}, false},
           {"https://repo.example/", "https://bad.example/", {"repo.example:443", "bad.example:443"}, false},
       }) {
    SCOPED_TRACE(c.korvo);
    ui = std::make_shared<RecordingUi>();
    app = UiHandle(ui);
    sim().clear_requests();
    // The reply's "result" array holds the two locations in order.
    answer("GET", "/sdk-repository-infos", 200, nlohmann::json{{"result", {c.korvo, c.tv}}}.dump());
    // The update reply is not JSON, yet the success cases pass, so the body of /update is not
    // parsed.
    answer("POST", "/update", 200, "not json at all");
    korvo::net::FakeLookup names;
    std::chrono::steady_clock::duration answered_after{};
    ::testing::internal::CaptureStdout();
    // run also records how long the command took to answer.
    auto result = run(install_update(app, fast(), names.lookup()), &answered_after);
    auto lines = testing::split_lines(::testing::internal::GetCapturedStdout());
    // A resolution that outlasts its limit is abandoned, not waited for.
    EXPECT_LT(answered_after, 900ms);
    EXPECT_EQ(names.asked(), c.resolved);
    // Stdout was captured around the run, and the command writes its own lines there first.
    EXPECT_FALSE(lines.empty());  // get_repository_config's own lines
    EXPECT_EQ(lines.front(), "get_repository_config called");
    // When every host resolves, the update goes ahead with the usual start, completion and
    // notification sequence.
    if (c.reachable) {
      EXPECT_EQ(show(result), R"("SDK update completed successfully")");
      EXPECT_EQ(targets(), (std::vector<std::string>{"GET /api/v1/sdk-repository-infos", "POST /api/v1/update"}));
      // Update events use process id "SDK Update", and the completion event carries no version.
      EXPECT_EQ(show(ui->events()),
                (std::vector<std::string>{
                    R"(progress {"max_progress":100,"message":"Starting SDK update","operation":"install_update","package_id":null,"process_id":"SDK Update","progress":0,"value_format":"percent"})",
                    R"(progress {"max_progress":100,"message":"SDK update completed successfully","operation":"install_update","package_id":null,"process_id":"SDK Update","progress":100,"value_format":"percent"})",
                    R"(sdk-operation-complete {"operation":"update","success":true})"}));
      EXPECT_EQ(show(ui->notifications()),
                std::vector<std::string>{"Korvo Stowline: The Korvo SDK has been successfully updated."});
    } else {
      EXPECT_EQ(show(result),
                "error: Unable to reach the SDK repository. Please check your internet connection and try again.");
      EXPECT_EQ(targets(), std::vector<std::string>{"GET /api/v1/sdk-repository-infos"});
      EXPECT_TRUE(ui->events().empty());
      EXPECT_TRUE(ui->notifications().empty());
    }
  }
}

TEST_F(UpdateTest, InstallUpdateRefusedOrNotSent) {
  // File locations need no lookup, so the update request is sent.
  answer("GET", "/sdk-repository-infos", 200, R"({"result":["file:///a","file:///b"]})");
  // A 409 status ends with a failure event at progress 0 and a failure notification.
  answer("POST", "/update", 409, "{}");
  korvo::net::FakeLookup names;
  auto refused = run(install_update(app, fast(), names.lookup()));
  EXPECT_EQ(show(refused), "error: SDK update failed with status: 409 Conflict");
  EXPECT_EQ(ui->events().size(), 2u);
  EXPECT_EQ(ui->events()[1].payload["message"], "SDK update failed");
  EXPECT_EQ(ui->events()[1].payload["progress"], 0);
  EXPECT_EQ(show(ui->notifications()), std::vector<std::string>{"Korvo Stowline: The Korvo SDK update has failed."});

  // New UI so the second run's events are counted alone.
  ui = std::make_shared<RecordingUi>();
  app = UiHandle(ui);
  // The repository route keeps its earlier answer; only /update now hangs up.
  script("POST", "/update", sim::Script::hang_up());
  auto not_sent = run(install_update(app, fast(), names.lookup()));
  EXPECT_TRUE(show(not_sent).starts_with("error: Failed to send update installation request: error sending request"));
  // The window that showed the start is told of the end.
  ASSERT_EQ(ui->events().size(), 2u);
  EXPECT_EQ(ui->events()[1].payload["message"], "SDK update failed");
  EXPECT_EQ(ui->events()[1].payload["progress"], 0);
  // A send failure emits the failure event but no notification.
  EXPECT_TRUE(ui->notifications().empty());
}

TEST_F(UpdateTest, AStalledLookupHoldsUpNoOtherUpdate) {
  korvo::net::FakeLookup names;
  answer("POST", "/update", 200, "{}");
  answer("GET", "/sdk-repository-infos", 200, R"({"result":["https://stall.example/","file:///tv"]})");
  ServiceTimings slow_limit = fast();
  // A 2s limit makes the stalled lookup last long enough to overlap the second install.
  slow_limit.repository_resolve = 2s;
  auto stalled_ui = std::make_shared<RecordingUi>();
  ::testing::internal::CaptureStdout();
  // The stalled install runs on its own thread with its own UI, so its events stay apart from the
  // second command's.
  auto stalled = std::async(std::launch::async, [&] {
    std::chrono::steady_clock::duration after{};
    auto result = run(install_update(UiHandle(stalled_ui), slow_limit, names.lookup()), &after);
    return std::make_pair(show(result), after);
  });
  // Waits until the stalled host has been asked before starting the second install.
  ASSERT_TRUE(sim().wait_until([&] { return names.asked().size() == 1; }));

  // Re-answering the route gives the second install a host that resolves.
  answer("GET", "/sdk-repository-infos", 200, R"({"result":["https://repo.example/","file:///tv"]})");
  std::chrono::steady_clock::duration other_after{};
  auto other = run(install_update(app, slow_limit, names.lookup()), &other_after);
  EXPECT_EQ(show(other), R"("SDK update completed successfully")");
  // The second install finishes well within the first one's 2s limit, so it did not wait on the
  // stalled lookup.
  EXPECT_LT(other_after, 1s);

  auto [stalled_answer, stalled_after] = stalled.get();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(stalled_answer,
            "error: Unable to reach the SDK repository. Please check your internet connection and try again.");
  // The stalled install gives up once its 2s limit passes and answers before 3s.
  EXPECT_GE(stalled_after, 2s);
  EXPECT_LT(stalled_after, 3s);
  // Nothing was emitted for the stalled install, since the reachability check failed before any
  // event.
  EXPECT_TRUE(stalled_ui->events().empty());
}

}  // namespace
}  // namespace stowline
