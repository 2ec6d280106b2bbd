/*
 * Tests get_installed_packages, which fetches the SDK list and then the tool list from the
 * simulated service and merges them into rows, SDK rows first. A parse failure of the first list
 * stops before the second request. A missing conn.json stops before any request. Reply statuses
 * are not checked.
 */
#include "model/discovery.h"
#include "testing/service_test.h"

namespace stowline {
namespace {

using testing::run;
using testing::run_traced;
using testing::show;

class InstalledPackagesTest : public testing::ServiceTest {};

TEST_F(InstalledPackagesTest, SdkRowsThenToolRows) {
  // The platform versions are joined with ", ". Without them, platform_version is "N/A". Each
  // description reads "Package <name> version <version>". The type is SDK or Tool according to the
  // list, and the category is taken from DevGroup.
  answer("GET", "/installed-pkg-list", 200,
         R"({"result":[{"DevGroup":"TV","Package":"tv-core","Version":"9.0","PlatformVersions":["9.0","8.0"]}]})");
  // The entry whose Version is a number is dropped from the tool rows.
  answer("GET", "/installed-other-pkg-list", 200,
         R"({"result":[{"DevGroup":"Tools","Package":"emu","Version":"2"},{"DevGroup":"G","Package":"x","Version":3}]})");
  auto [result, lines] = run_traced(get_installed_packages());
  EXPECT_EQ(show(result),
            R"([{"dev_group":"TV","id":"tv-core","name":"tv-core","version":"9.0",)"
            R"("description":"Package tv-core version 9.0","platform_version":"9.0, 8.0",)"
            R"("install_state":"Installed","package_type":"SDK","category":"TV","is_required":false,)"
            R"("dependencies":null,"size":null,"available_version":null,"error_message":null},)"
            R"({"dev_group":"Tools","id":"emu","name":"emu","version":"2",)"
            R"("description":"Package emu version 2","platform_version":"N/A",)"
            R"("install_state":"Installed","package_type":"Tool","category":"Tools","is_required":false,)"
            R"("dependencies":null,"size":null,"available_version":null,"error_message":null}])");
  EXPECT_EQ(targets(), (std::vector<std::string>{"GET /api/v1/installed-pkg-list",
                                                 "GET /api/v1/installed-other-pkg-list"}));
  EXPECT_TRUE(lines.empty());
}

// Error statuses are not checked: a body without "result" and an empty "result" both simply add no
// rows.
TEST_F(InstalledPackagesTest, ErrorStatusWithJsonBodyIsReadLikeAnyReply) {
  answer("GET", "/installed-pkg-list", 500, R"({"error":"boom"})");
  answer("GET", "/installed-other-pkg-list", 404, R"({"result":[]})");
  EXPECT_EQ(show(run(get_installed_packages())), "[]");
  EXPECT_EQ(targets().size(), 2u);
}

TEST_F(InstalledPackagesTest, Failures) {
  struct Case {
    const char* name;
    int first_status;
    const char* first_body;
    int second_status;
    const char* second_body;
    const char* error_start;
    size_t requests;
  };
  // A blank body counts as not JSON. requests counts how far the command got before stopping.
  for (const Case& c : std::vector<Case>{
           {"first not JSON", 200, "<html>", 200, "{}",
            "Failed to parse installed packages: error decoding response body", 1},
           {"first blank", 200, " ", 200, "{}",
            "Failed to parse installed packages: error decoding response body", 1},
           {"second not JSON", 200, R"({"result":[]})", 200, "nope",
            "Failed to parse other installed packages: error decoding response body", 2},
       }) {
    sim().clear_requests();
    answer("GET", "/installed-pkg-list", c.first_status, c.first_body);
    answer("GET", "/installed-other-pkg-list", c.second_status, c.second_body);
    std::string text = show(run(get_installed_packages()));
    EXPECT_TRUE(text.starts_with(std::string("error: ") + c.error_start)) << c.name << ": " << text;
    EXPECT_EQ(targets().size(), c.requests) << c.name;
  }
}

// The hang-up on the second list yields an error naming that list's URL.
TEST_F(InstalledPackagesTest, SecondRequestNotAnswered) {
  answer("GET", "/installed-pkg-list", 200, R"({"result":[]})");
  script("GET", "/installed-other-pkg-list", sim::Script::hang_up());
  std::string text = show(run(get_installed_packages()));
  EXPECT_TRUE(text.starts_with("error: Failed to fetch other installed packages: error sending request for url (" +
                               api("/installed-other-pkg-list") + ")"))
      << text;
}

TEST_F(InstalledPackagesTest, NoServiceListening) {
  std::string url = api("/installed-pkg-list");
  // conn.json stays, so the port is read, but connecting fails.
  stop_service_keep_conn_json();
  std::string text = show(run(get_installed_packages()));
  EXPECT_TRUE(text.starts_with("error: Failed to fetch installed packages: error sending request for url (" +
                               url + ")"))
      << text;
}

// Without conn.json the command fails with the same error as read_server_port, sends no request
// and traces nothing.
TEST_F(InstalledPackagesTest, UnreadablePortSendsNothing) {
  remove_conn_json();
  auto expected = read_server_port();
  ASSERT_FALSE(expected);
  auto [result, lines] = run_traced(get_installed_packages());
  EXPECT_EQ(show(result), "error: " + expected.error());
  EXPECT_TRUE(targets().empty());
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace stowline
