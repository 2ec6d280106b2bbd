#include <chrono>

#include "model/discovery.h"
#include "model/repository_defaults.h"
#include "commands/apply_repository.h"
#include "testing/service_test.h"

namespace stowline {
namespace {

using namespace std::chrono_literals;
using testing::run;
using testing::run_traced;
using testing::show;

const std::string kKorvo = "https://user:pw@host/packages/korvo_sdk";
const std::string kTv = "https://host/btv_ext_public/";

class ApplyRepositoryTest : public testing::ServiceTest {
 protected:
  ServiceTimings fast() {
    ServiceTimings t;
    t.apply_pause = 10ms;
    t.apply_reset = 300ms;
    t.apply_init = 300ms;
    t.apply_package_lists = 300ms;
    return t;
  }
  void all_succeed() {
    answer("POST", "/sdk-repository-infos", 200, "{}");
    answer("POST", "/update-tv-zip", 200, R"({"message":"zip ok"})");
    answer("POST", "/sdk-start-reset", 200, R"({"ok":1})");
    answer("POST", "/sdk-init", 200, R"({"status":"ready"})");
    answer("POST", "/download-package-lists", 200, "not read");
    answer("GET", "/available-update", 200, R"({"updateAvailable":false})");
  }
  // The progress values sent, after checking every event's fixed members.
  std::vector<int> progress_values() {
    std::vector<int> values;
    for (const auto& e : ui->events()) {
      if (e.name != "progress") continue;
      EXPECT_EQ(e.payload["operation"], "apply_repository");
      EXPECT_EQ(e.payload["message"], "Applying repository configuration");
      EXPECT_TRUE(e.payload["process_id"].is_null());
      values.push_back(e.payload["progress"].get<int>());
    }
    return values;
  }
  std::vector<std::string> other_events() {
    std::vector<std::string> out;
    for (const auto& e : ui->events())
      if (e.name != "progress") out.push_back(e.name + " " + e.payload.dump());
    return out;
  }
};

TEST_F(ApplyRepositoryTest, WholeRunInOrder) {
  all_succeed();
  answer("GET", "/available-update", 200, R"({"updateAvailable":true})");
  const std::string tv = "C:\\repo\\tv.ZIP";
  auto [result, lines] = run_traced(apply_repository_url(app, kKorvo, tv, fast()));
  EXPECT_EQ(show(result), R"("Repository configuration applied and SDK reset completed successfully")");
  EXPECT_EQ(progress_values(), (std::vector<int>{0, 10, 15, 20, 30, 40, 70, 85, 90, 100}));
  EXPECT_EQ(other_events(),
            (std::vector<std::string>{
                R"(update-available {"available":true,"message":"New updates are available after repository change"})",
                R"(sdk-operation-complete {"operation":"apply_repository","success":true})"}));
  // "update-available" comes before progress 100.
  EXPECT_EQ(ui->events()[ui->events().size() - 3].name, "update-available");
  EXPECT_EQ(show(ui->notifications()),
            std::vector<std::string>{"Korvo Stowline: New updates are available after repository change"});
  EXPECT_EQ(targets(), (std::vector<std::string>{
                           "POST /api/v1/sdk-repository-infos", "POST /api/v1/update-tv-zip",
                           "POST /api/v1/sdk-start-reset", "POST /api/v1/sdk-init",
                           "POST /api/v1/download-package-lists", "GET /api/v1/available-update"}));
  auto requests = sim().requests();
  EXPECT_EQ(requests[0].body, nlohmann::json({{"updateTvUrl", tv}, {"updateUrl", kKorvo}}).dump());
  EXPECT_EQ(requests[3].body, R"({"forceReinstall":true,"platform":"linux","proxy":null,"skipCoreApps":false})");
  const std::string a = "[apply_repository_url] ";
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "apply_repository_url called with korvo_url: https://user:***@host/packages/korvo_sdk, tv_url: " + tv,
                       "Korvo URL is valid",
                       "TV URL is valid",
                       "Calling set_repository_config",
                       "set_repository_config succeeded: Repository configuration saved successfully",
                       "TV URL is a zip file, checking for updates",
                       "TV SDK update check result: zip ok",
                       a + "Calling sdk-start-reset...",
                       a + "sdk-start-reset response status: 200 OK",
                       a + "sdk-start-reset result: Object {\"ok\": Number(1)}",
                       a + "Calling sdk-init...",
                       a + "sdk-init response status: 200 OK",
                       a + "sdk-init result: Object {\"status\": String(\"ready\")}",
                       a + "Downloading package lists from new repository...",
                       a + "download-package-lists status: 200 OK",
                       a + "Package lists downloaded successfully",
                       a + "Checking for updates after repository change...",
                       a + "Update available: true",
                       a + "Repository configuration applied successfully"}));
}

// A reset or init that is not answered or refused ends the run with its error text (the
// reset is not announced as done); an init reply that is not JSON decides nothing.
TEST_F(ApplyRepositoryTest, ResetAndInitFailuresEndTheRun) {
  struct Case {
    const char* name;
    std::function<void()> script;
    std::string answer_start;
    std::vector<int> progress;
    std::string line_start;  // a trace line the step wrote
  };
  const std::string a = "[apply_repository_url] ";
  for (const Case& c : std::vector<Case>{
           {"reset refused",
            [&] { answer("POST", "/sdk-start-reset", 500, "reset broke", "text/plain"); },
            "error: Failed to start SDK reset with status: 500 Internal Server Error",
            {0, 10, 20},
            a + "sdk-start-reset failed (non-fatal): 500 Internal Server Error - reset broke"},
           {"reset timed out",
            [&] { script("POST", "/sdk-start-reset", sim::Script::silent()); },
            "error: Failed to start SDK reset: error sending request for url (" + api("/sdk-start-reset") +
                "): operation timed out",
            {0, 10, 20},
            a + "SDK reset request error (non-fatal): error sending request"},
           {"init refused",
            [&] { answer("POST", "/sdk-init", 503, "init broke", "text/plain"); },
            "error: Failed to initialize SDK with status: 503 Service Unavailable",
            {0, 10, 20, 30, 40},
            a + "sdk-init failed (non-fatal): 503 Service Unavailable - init broke"},
           {"init not answered",
            [&] { script("POST", "/sdk-init", sim::Script::hang_up()); },
            "error: Failed to initialize SDK: error sending request for url (" + api("/sdk-init") + "): ",
            {0, 10, 20, 30, 40},
            a + "SDK init request error (non-fatal): error sending request"},
           {"init reply not JSON",
            [&] {
              answer("POST", "/sdk-init", 200, "not json");
              answer("GET", "/available-update", 200, R"({"updateAvailable":"true"})");
            },
            R"("Repository configuration applied and SDK reset completed successfully")",
            {0, 10, 20, 30, 40, 70, 85, 90, 100},
            a + "Update available: false"},
       }) {
    SCOPED_TRACE(c.name);
    ui = std::make_shared<RecordingUi>();
    app = UiHandle(ui);
    all_succeed();
    c.script();
    auto [result, lines] = run_traced(apply_repository_url(app, kKorvo, "C:\\repo\\tv", fast()));
    EXPECT_TRUE(show(result).starts_with(c.answer_start)) << show(result);
    EXPECT_EQ(progress_values(), c.progress);
    bool succeeded = c.progress.back() == 100;
    EXPECT_EQ(other_events(),
              succeeded ? std::vector<std::string>{R"(sdk-operation-complete {"operation":"apply_repository","success":true})"}
                        : std::vector<std::string>{});
    EXPECT_TRUE(ui->notifications().empty());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(c.line_start); }));
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(a + "sdk-init result"); }));
  }
}

TEST_F(ApplyRepositoryTest, PackageListFailures) {
  struct Case {
    std::function<void()> script;
    std::string error_start;
  };
  for (const Case& c : std::vector<Case>{
           {[&] { answer("POST", "/download-package-lists", 404, "no index", "text/plain"); },
            "Failed to download package lists from the new repository: no index"},
           {[&] { script("POST", "/download-package-lists", sim::Script::silent()); },
            "Failed to download package lists from the new repository. Please check your internet connection and "
            "try again. (error sending request for url ("},
       }) {
    ui = std::make_shared<RecordingUi>();
    app = UiHandle(ui);
    sim().clear_scripts();
    sim().clear_requests();
    all_succeed();
    c.script();
    auto result = run(apply_repository_url(app, kKorvo, kTv, fast()));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with(c.error_start)) << result.error();
    EXPECT_EQ(progress_values(), (std::vector<int>{0, 10, 20, 30, 40, 70}));
    EXPECT_EQ(other_events(), std::vector<std::string>{"sdk-operation-complete " +
                                                       nlohmann::json({{"message", result.error()},
                                                                       {"operation", "apply_repository"},
                                                                       {"success", false}})
                                                           .dump()});
    EXPECT_EQ(targets().back(), "POST /api/v1/download-package-lists");
  }
}

TEST_F(ApplyRepositoryTest, RefusedUrlsSendNothing) {
  struct Case {
    std::string korvo, tv, error;
  };
  for (const Case& c : std::vector<Case>{
           {"host/korvo", kTv, "Invalid Korvo repository URL: Invalid URL format: relative URL without a base"},
           {builtin_platform_repository_url().data(), "https://host/", "Invalid TV repository URL: URL does not match any "
            "valid repository URL patterns. Please use an official Korvo SDK URL, internal Brevane repository URL, "
            "or package server URL."},
       }) {
    auto result = run(apply_repository_url(app, c.korvo, c.tv, fast()));
    EXPECT_EQ(show(result), "error: " + c.error);
  }
  EXPECT_TRUE(targets().empty());
  EXPECT_TRUE(ui->events().empty());
}

TEST_F(ApplyRepositoryTest, SaveRefusedEndsAfterTheFirstStep) {
  answer("POST", "/sdk-repository-infos", 400, "bad", "text/plain");
  auto result = run(apply_repository_url(app, builtin_platform_repository_url(),
                                         builtin_tv_repository_url(), fast()));
  EXPECT_EQ(show(result),
            "error: Failed to set repository config: Failed to set repository config with status 400 Bad Request: bad");
  EXPECT_EQ(progress_values(), std::vector<int>{0});
  EXPECT_EQ(targets().size(), 1u);
}

TEST_F(ApplyRepositoryTest, ServiceGoneAfterTheSave) {
  std::string base = sim().base_url();
  stop_service_keep_conn_json();
  auto result = run(apply_repository_url(app, kKorvo, kTv, fast()));
  EXPECT_TRUE(show(result).starts_with(
      "error: Failed to set repository config: Failed to set repository config: error sending request"))
      << show(result);
  EXPECT_EQ(progress_values(), std::vector<int>{0});
}

}  // namespace
}  // namespace stowline

namespace stowline {
namespace {

TEST_F(ApplyRepositoryTest, UnreadablePortFailsTheSave) {
  remove_conn_json();
  auto reader = read_server_port();
  ASSERT_FALSE(reader);
  auto result = testing::run(apply_repository_url(app, kKorvo, kTv, fast()));
  EXPECT_EQ(testing::show(result), "error: Failed to set repository config: " + reader.error());
  EXPECT_EQ(progress_values(), std::vector<int>{0});
  EXPECT_TRUE(targets().empty());
}

}  // namespace
}  // namespace stowline
