// Every service command, when the service's port cannot be read, answers the port reader's
// text, sends nothing, emits nothing and writes at most its opening trace line.

#include "model/discovery.h"
#include "model/records.h"
#include "testing/service_test.h"

namespace stowline {
namespace {

using testing::run_traced;
using testing::show;

class UnreadablePortTest : public testing::ServiceTest {};

TEST_F(UnreadablePortTest, EveryCommandStopsBeforeAnyRequest) {
  remove_conn_json();
  auto reader = read_server_port();
  ASSERT_FALSE(reader);
  struct Case {
    const char* name;
    std::function<CommandTask()> command;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"get_installed_packages", get_installed_packages, {}},
      {"get_sdk_status", get_sdk_status, {}},
      {"get_sdk_path", get_sdk_path, {}},
      {"get_available_sdk_versions", get_available_sdk_versions, {"[get_available_sdk_versions] Starting..."}},
      {"get_available_platform_versions", [] { return get_available_platform_versions("korvo"); },
       {"[get_available_platform_versions] Starting for profile: korvo"}},
      {"get_available_platform_versions_with_status", get_available_platform_versions_with_status,
       {"[get_available_platform_versions_with_status] Starting..."}},
      {"install_sdk", [this] { return install_sdk(app, std::nullopt, std::nullopt); }, {}},
      {"uninstall_sdk", [this] { return uninstall_sdk(app, std::nullopt, std::nullopt); }, {}},
      {"sdk_reset", [this] { return sdk_reset(app); }, {}},
      {"check_for_update", check_for_update, {}},
      {"install_update", [this] { return install_update(app); }, {}},
      {"update_tv_zip", update_tv_zip, {}},
      {"set_repository_config", [] { return set_repository_config(RepositoryConfig{"a", "b", "c", std::nullopt, true}); }, {}},
      {"reset_repository_config", reset_repository_config, {}},
      {"get_extension_sdk_data", get_extension_sdk_data, {"[get_extension_sdk_data] === START ==="}},
      {"add_extension_sdk", [] { return add_extension_sdk("n", "r"); }, {}},
      {"modify_extension_sdk", [] { return modify_extension_sdk("i", "n", "r"); }, {}},
      {"remove_extension_sdk", [] { return remove_extension_sdk("i"); }, {}},
      {"toggle_extension_sdk_activation", [] { return toggle_extension_sdk_activation("i", true); }, {}},
      {"refresh_extension_sdk", refresh_extension_sdk, {}},
      {"get_extension_sdk_packages", get_extension_sdk_packages, {"[get_extension_sdk_packages] === START ==="}},
      {"install_extension_package", [this] { return install_extension_package(app, "p"); }, {}},
      {"uninstall_extension_package", [this] { return uninstall_extension_package(app, "p"); }, {}},
  };
  for (const Case& c : cases) {
    auto [result, lines] = run_traced(c.command());
    EXPECT_EQ(show(result), "error: " + reader.error()) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
  }
  EXPECT_TRUE(targets().empty());
  EXPECT_TRUE(ui->events().empty());
  EXPECT_TRUE(ui->notifications().empty());
}

}  // namespace
}  // namespace stowline
