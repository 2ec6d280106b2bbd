#include "dispatcher.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "testing/recording_ui.h"

namespace stowline {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Collects the answers of calls; each call must be answered exactly once.
class Answers {
 public:
  std::function<void(CommandResult)> slot() {
    return [this](CommandResult r) {
      std::lock_guard lock(mu_);
      got_.push_back(r ? r.value().text() : "error: " + r.error());
      cv_.notify_all();
    };
  }
  bool wait_for(std::size_t n, std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, timeout, [&] { return got_.size() >= n; });
  }
  std::vector<std::string> got() {
    std::lock_guard lock(mu_);
    return got_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> got_;
};

class DispatcherTest : public testing::Test {
 protected:
  void SetUp() override {
    // An empty profile folder: commands that reach the service fail at once.
    home_ = std::filesystem::temp_directory_path() / ("stowline-dispatch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    if (const char* h = std::getenv("HOME")) saved_home_ = h;
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_home_) ::setenv("HOME", saved_home_->c_str(), 1);
    std::filesystem::remove_all(home_);
  }

  CommandCall call(std::string name, json args, std::optional<std::vector<std::uint8_t>> bytes = std::nullopt) {
    return CommandCall{{std::move(name), std::move(args), std::move(bytes), UiHandle(ui_), answers_.slot()}};
  }
  // Dispatches and runs task commands on the runtime.
  bool dispatch_now(CommandCall c) {
    return host::commands::run(command_table(), std::move(c), [this](host::Task<void> t) {
      ++spawned_;
      runtime_.spawn(std::move(t));
    });
  }
  // The one answer of a single call.
  std::string answer_of(std::string name, json args) {
    EXPECT_TRUE(dispatch_now(call(name, std::move(args)))) << name;
    EXPECT_TRUE(answers_.wait_for(1)) << name;
    auto got = answers_.got();
    return got.empty() ? "" : got.back();
  }

  std::filesystem::path home_;
  std::optional<std::string> saved_home_;
  std::shared_ptr<RecordingUi> ui_ = std::make_shared<RecordingUi>();
  Answers answers_;
  std::atomic<int> spawned_ = 0;
  host::Runtime runtime_{2};
};

const std::vector<std::string_view> kTable = {
    "get_installed_packages", "initialize_sdk", "get_server_port", "get_connection_info", "get_template_apps",
    "get_sdk_status", "get_sdk_path", "get_available_sdk_versions", "get_available_platform_versions",
    "get_available_platform_versions_with_status", "install_sdk", "uninstall_sdk", "sdk_reset",
    "check_for_update", "install_update", "update_tv_zip", "install_package", "update_package", "remove_package",
    "get_repository_config", "set_repository_config", "reset_repository_config", "validate_repository_config",
    "apply_repository_url", "get_extension_sdk_data", "add_extension_sdk", "modify_extension_sdk",
    "remove_extension_sdk", "toggle_extension_sdk_activation", "refresh_extension_sdk",
    "get_extension_sdk_packages", "install_extension_package", "uninstall_extension_package"};

const std::set<std::string_view> kInline = {"initialize_sdk", "get_server_port", "get_connection_info",
                                            "get_template_apps"};

TEST_F(DispatcherTest, RoutesEveryNameOfTheTableAndAnswersEachCallOnce) {
  ASSERT_EQ(host::commands::names(command_table()), kTable);
  for (std::string_view name : kTable) {
    // Arguments of the wrong type wherever a command has some, so that no long-running
    // body starts; the answer must name this very command.
    json args = {{"packageId", 1}, {"korvoUrl", 1}, {"appType", 1}, {"profile", 1},
                 {"config", 1},    {"name", 1},     {"id", 1}};
    int spawned_before = spawned_;
    ASSERT_TRUE(dispatch_now(call(std::string(name), args))) << name;
    EXPECT_EQ(spawned_ - spawned_before, kInline.count(name) ? 0 : 1) << name;
  }
  ASSERT_TRUE(answers_.wait_for(kTable.size()));
  runtime_.shutdown();
  EXPECT_EQ(answers_.got().size(), kTable.size());
}

TEST_F(DispatcherTest, UnknownNamesAreNotHandled) {
  for (std::string name : {"Get_installed_packages", "get_installed_packages ", "INITIALIZE_SDK", "get_app_types",
                           "install_template_app", "", " initialize_sdk"}) {
    EXPECT_FALSE(dispatch_now(call(name, json::object()))) << '"' << name << '"';
  }
  runtime_.shutdown();
  EXPECT_TRUE(answers_.got().empty());
  EXPECT_EQ(spawned_, 0);
}

struct ArgCase {
  std::string command;
  json args;
  std::string answer;  // "error: " and the text for a failure
};

class ArgumentTest : public DispatcherTest, public testing::WithParamInterface<ArgCase> {};

TEST_P(ArgumentTest, ReadsArgumentsInTableOrder) {
  const ArgCase& c = GetParam();
  EXPECT_EQ(answer_of(c.command, c.args), c.answer) << c.command << " " << c.args.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentTest,
    testing::Values(
        ArgCase{"install_package", json::object(),
                "error: invalid args `packageId` for command `install_package`: command install_package missing "
                "required key packageId"},
        ArgCase{"get_template_apps", json::object(),
                "error: invalid args `appType` for command `get_template_apps`: command get_template_apps missing "
                "required key appType"},
        ArgCase{"get_template_apps", {{"appType", "a"}},
                "error: invalid args `version` for command `get_template_apps`: command get_template_apps missing "
                "required key version"},
        // the first failing key in table order, whatever the object's order
        ArgCase{"get_template_apps", {{"version", 2}, {"appType", 1}},
                "error: invalid args `appType` for command `get_template_apps`: invalid type: integer `1`, "
                "expected a string"},
        ArgCase{"modify_extension_sdk", {{"id", "x"}, {"name", "n"}, {"repository", nullptr}},
                "error: invalid args `repository` for command `modify_extension_sdk`: invalid type: null, "
                "expected a string"},
        ArgCase{"toggle_extension_sdk_activation", {{"id", "x"}, {"activate", "true"}},
                "error: invalid args `activate` for command `toggle_extension_sdk_activation`: invalid type: "
                "string \"true\", expected a boolean"},
        ArgCase{"set_repository_config", {{"config", 5}},
                "error: invalid args `config` for command `set_repository_config`: invalid type: integer `5`, "
                "expected struct RepositoryConfig"},
        ArgCase{"install_sdk", {{"version", 3}},
                "error: invalid args `version` for command `install_sdk`: invalid type: integer `3`, expected a "
                "string"},
        // members the row does not name are ignored
        ArgCase{"initialize_sdk", {{"extra", 1}, {"appType", nullptr}}, "\"SDK initialization started\""},
        ArgCase{"get_template_apps", {{"appType", "x"}, {"version", "y"}, {"templateId", 9}},
                R"([{"id":"mobile-template-1","name":"Basic Mobile App","description":"A simple mobile )"
                R"(application template","version":"1.0.0","category":"Mobile"},{"id":"mobile-template-2",)"
                R"("name":"UI Components Demo","description":"Demonstrates various UI components",)"
                R"("version":"1.0.0","category":"Mobile"}])"}));

TEST_F(DispatcherTest, BytesPayloadIsAnArgumentError) {
  ASSERT_TRUE(dispatch_now(call("install_package", json::object(), std::vector<std::uint8_t>{1, 2})));
  ASSERT_TRUE(answers_.wait_for(1));
  EXPECT_EQ(answers_.got()[0],
            "error: invalid args `packageId` for command `install_package`: command install_package expected a "
            "value for key packageId but the IPC call used a bytes payload");
}

TEST_F(DispatcherTest, InlineCommandsAnswerBeforeDispatchReturns) {
  for (std::string_view name : kInline) {
    json args = {{"appType", "a"}, {"version", "v"}};
    std::size_t before = answers_.got().size();
    ASSERT_TRUE(dispatch_now(call(std::string(name), args)));
    EXPECT_EQ(answers_.got().size(), before + 1) << name;
  }
  EXPECT_EQ(spawned_, 0);
}

TEST_F(DispatcherTest, OptionalTextsGivenAsNullOrLeftOutAreNoFailure) {
  for (json args : {json::object(), json{{"version", nullptr}, {"label", nullptr}}}) {
    std::string got = answer_of("install_sdk", args);
    EXPECT_EQ(got.find("invalid args"), std::string::npos) << got;
  }
}

// Two calls of one command at once run as two tasks, side by side: on a runtime with a
// single worker both finish in about the time of one, since their waits are timer waits.
TEST_F(DispatcherTest, TwoCallsOfOneCommandAtOnceAreBothAnswered) {
  host::Runtime one_worker(1);
  auto start = std::chrono::steady_clock::now();
  for (const char* id : {"a", "b"}) {
    ASSERT_TRUE(host::commands::run(command_table(), call("install_package", {{"packageId", id}}),
                                    [&](host::Task<void> t) { one_worker.spawn(std::move(t)); }));
  }
  ASSERT_TRUE(answers_.wait_for(2, 10s));
  auto took = std::chrono::steady_clock::now() - start;
  auto got = answers_.got();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"\"Package a installation completed\"",
                                           "\"Package b installation completed\""}));
  EXPECT_LT(took, 5s);
  EXPECT_EQ(ui_->events().size(), 22u);
}

}  // namespace
}  // namespace stowline
