/*
 * Tests how sigilbox finds the SDK service's connection settings. A parameterised suite writes
 * chosen files into a fresh temporary profile folder and checks the port and token that
 * read_conn_config returns. The cases cover the named data directory, the default one and the
 * built-in defaults. Further tests cover a missing profile folder, the two text parsers on their
 * own, and the process-wide store with its reload and events URL.
 */
#include "model/conn_settings.h"

#include "korvo/service/files.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

namespace sigilbox {
namespace {

namespace fs = std::filesystem;

// Each file is written only when set; nullopt leaves it absent.
struct Files {
  std::optional<std::string> path_config;   // <home>/.korvo.path.config; "{DATA}" is the named data dir
  std::optional<std::string> named_conn;    // <named data dir>/server/conn.json
  std::optional<std::string> default_conn;  // <home>/.korvo-extension-platform/server/conn.json
};

// The port and token expected after reading the case's files.
struct Case {
  std::string name;
  Files files;
  std::uint16_t port;
  std::optional<std::string> token;
};

class TempDir {
 public:
  TempDir() {
    // The process id and this counter keep every folder apart, both across test processes and
    // within one.
    static int n = 0;
    path_ = fs::temp_directory_path() / ("sigilbox-conn-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::create_directories(path_);
  }
  // Removes the folder together with everything the test wrote in it.
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string replace_data(std::string text, const std::string& data) {
  // Replaces every occurrence, so a path config that names the directory twice gets the path in
  // both places; 6 is the length of the placeholder.
  for (auto at = text.find("{DATA}"); at != std::string::npos; at = text.find("{DATA}"))
    text.replace(at, 6, data);
  return text;
}

// Holds members besides port and token, which the reader skips.
const std::string kGood = R"({"port": 4001, "token": "t1", "pid": 7, "startedAt": "2026-01-01T00:00:00Z"})";
const std::string kDefault = R"({"port": 4002, "token": "t2"})";
const std::string kNamed = R"({"url": "{DATA}"})";

// For example, in named_directory_empty_no_second_look the path config names a data directory
// without conn.json, so the default folder's file is not read and the result is port 12346 without
// a token. An unusable path config, as in path_config_not_json, falls back to the default folder
// instead.
std::vector<Case> cases() {
  return {
      {"nothing_at_all", {std::nullopt, std::nullopt, std::nullopt}, 12346, std::nullopt},
      {"named_directory", {kNamed, kGood, kDefault}, 4001, "t1"},
      {"no_path_config_reads_default", {std::nullopt, std::nullopt, kDefault}, 4002, "t2"},
      {"named_directory_empty_no_second_look", {kNamed, std::nullopt, kDefault}, 12346, std::nullopt},
      {"path_config_not_json", {"{url: x", kGood, kDefault}, 4002, "t2"},
      {"path_config_without_url", {R"({"dir": "{DATA}"})", kGood, kDefault}, 4002, "t2"},
      {"path_config_url_twice", {R"({"url": "{DATA}", "url": "{DATA}"})", kGood, kDefault}, 4002, "t2"},
      {"path_config_url_not_text", {R"({"url": 5})", kGood, kDefault}, 4002, "t2"},
      {"path_config_with_bom", {"\xEF\xBB\xBF" + kNamed, kGood, kDefault}, 4002, "t2"},
      {"path_config_array_form", {R"(["{DATA}"])", kGood, kDefault}, 4001, "t1"},
      {"path_config_other_members", {R"({"x": [1, {"y": null}], "url": "{DATA}"})", kGood, kDefault}, 4001, "t1"},
      {"port_too_large", {kNamed, R"({"port": 70000, "token": "t"})", kDefault}, 12346, std::nullopt},
      {"port_as_text", {kNamed, R"({"port": "4001", "token": "t"})", kDefault}, 12346, std::nullopt},
      {"port_negative", {kNamed, R"({"port": -1, "token": "t"})", kDefault}, 12346, std::nullopt},
      {"port_fraction", {kNamed, R"({"port": 4001.0, "token": "t"})", kDefault}, 12346, std::nullopt},
      {"port_exponent", {kNamed, R"({"port": 4e3, "token": "t"})", kDefault}, 12346, std::nullopt},
      {"port_missing", {kNamed, R"({"token": "t"})", kDefault}, 12346, std::nullopt},
      {"port_twice", {kNamed, R"({"port": 1, "port": 2})", kDefault}, 12346, std::nullopt},
      {"token_null", {kNamed, R"({"port": 4001, "token": null})", kDefault}, 4001, std::nullopt},
      {"token_missing", {kNamed, R"({"port": 4001})", kDefault}, 4001, std::nullopt},
      {"token_not_text", {kNamed, R"({"port": 4001, "token": 5})", kDefault}, 12346, std::nullopt},
      {"token_empty", {kNamed, R"({"port": 4001, "token": ""})", kDefault}, 4001, ""},
      {"second_json_value", {kNamed, kGood + " {}", kDefault}, 12346, std::nullopt},
      {"surrounding_white_space", {kNamed, " \t\r\n" + kGood + "\n", kDefault}, 4001, "t1"},
      {"array_form", {kNamed, R"([4003, "t3"])", kDefault}, 4003, "t3"},
      {"conn_not_utf8", {kNamed, "{\"port\": 1, \"token\": \"\xff\"}", kDefault}, 12346, std::nullopt},
  };
}

class ConnConfigFiles : public ::testing::TestWithParam<Case> {};

TEST_P(ConnConfigFiles, PortAndToken) {
  const Case& c = GetParam();
  TempDir home;
  // A data directory name with a space checks that the path is used as written.
  const fs::path data = home.path() / "named data";
  if (c.files.path_config) write(home.path() / ".korvo.path.config", replace_data(*c.files.path_config, data.string()));
  if (c.files.named_conn) write(data / "server" / "conn.json", *c.files.named_conn);
  if (c.files.default_conn) write(home.path() / ".korvo-extension-platform" / "server" / "conn.json", *c.files.default_conn);

  // Reads with the temporary folder as the profile folder, bypassing the store and its lookup.
  ConnConfig got = read_conn_config(home.path().string());
  EXPECT_EQ(got.port, c.port);
  EXPECT_EQ(got.token, c.token);
}

// Each case's name becomes the name of its test.
INSTANTIATE_TEST_SUITE_P(Fallbacks, ConnConfigFiles, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ConnConfig, NoProfileFolderLooksInTheCurrentDirectory) {
  TempDir cwd;
  write(cwd.path() / ".korvo-extension-platform" / "server" / "conn.json", kDefault);
  fs::path before = fs::current_path();
  // No profile folder means ".", so the test moves into the temporary folder; the working
  // directory is process-wide and is restored before the folder is removed.
  fs::current_path(cwd.path());
  ConnConfig got = read_conn_config(std::nullopt);
  fs::current_path(before);
  EXPECT_EQ(got.port, 4002);
}

// The two texts on their own: both forms of each record; a member given twice or a
// second value is refused.
TEST(ConnConfig, ParsersReadBothFormsStrictly) {
  EXPECT_EQ(parse_korvo_path_config(R"({"url": "/data", "x": 1})").value().url, "/data");
  EXPECT_EQ(parse_korvo_path_config(R"(["/data"])").value().url, "/data");
  EXPECT_FALSE(parse_korvo_path_config(R"({"url": "/a", "url": "/b"})"));
  // The object form skips pid and startedAt; the array form gives the port, then the token.
  EXPECT_EQ(parse_conn_config(kGood).value(), (ConnConfig{4001, "t1"}));
  EXPECT_EQ(parse_conn_config(R"([4003, null])").value(), (ConnConfig{4003, std::nullopt}));
  auto trailing = parse_conn_config(kGood + " {}");
  ASSERT_FALSE(trailing);
  EXPECT_FALSE(trailing.error().empty());
}

TEST(ConnConfig, StoreUrlAndReload) {
  TempDir home;
  const fs::path conn = home.path() / ".korvo-extension-platform" / "server" / "conn.json";
  // Empties the store, so the next conn_config fills it from this folder.
  set_profile_folder_lookup([dir = home.path().string()] { return std::optional<std::string>(dir); });

  // Nothing is written yet, so the result is the default port with no token, and therefore no URL.
  EXPECT_EQ(conn_config().port, 12346);
  EXPECT_EQ(websocket_url().error(), "Token not found in conn.json");

  // Files changed behind the store's back are not seen until a reload.
  write(conn, R"({"port": 4100, "token": "a&b #c"})");
  EXPECT_EQ(conn_config().port, 12346);
  EXPECT_EQ(load_conn_config().port, 4100);
  EXPECT_EQ(conn_config().port, 4100);
  // The token is percent-encoded: & as %26, the space as %20 and # as %23.
  EXPECT_EQ(websocket_url().value(), "ws://127.0.0.1:4100/events?token=a%26b%20%23c");
  EXPECT_EQ(korvo::service::printable_events_url(conn_config().port), "ws://127.0.0.1:4100/events?token=***");

  write(conn, R"({"port": 4101, "token": ""})");
  load_conn_config();
  // An empty token still counts as a token and gives an empty query value.
  EXPECT_EQ(websocket_url().value(), "ws://127.0.0.1:4101/events?token=");
  // Points the store away from the folder that is removed at the end of the test; the empty result
  // makes the next fill look in the current directory.
  set_profile_folder_lookup([] { return std::optional<std::string>(); });
}

}  // namespace
}  // namespace sigilbox
