/*
 * Writes path configs and conn.json files into a temporary home and reads each case three ways:
 * loosely into nlohmann::json, strictly into StrictPathConfig, and loosely with a fallback data
 * folder. shown flattens each outcome into one string with the step as its enum number. Each case
 * therefore lists three exact expected strings.
 */
#include "korvo/service/announcement.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace korvo::service {
namespace {

namespace fs = std::filesystem;

// A path config read strictly, as a record.
struct StrictPathConfig {
  std::string url;
  // A record named "Path" with one string field url. A url of another type fails at the parse
  // step, and the array case below shows a one-element array also reads into it.
  static constexpr auto json_record() { return korvo::json::record("Path", korvo::json::field("url", &StrictPathConfig::url)); }
};

// What a read gave: "<data dir> <conn.json text>", or "<step> <path> <detail>".
template <class PathConfig>
std::string shown(const std::string& home, std::optional<std::string> fallback) {
  auto read = read_announcement<PathConfig, nlohmann::json>(home, std::move(fallback));
  if (read) return read->data_dir + " " + read->conn.dump();
  const ReadFailure& f = read.failure();
  // Step numbers follow ReadStep's order, from 0 for path_config_read to 4 for conn_parse.
  return std::to_string(static_cast<int>(f.step)) + " " + f.path + " " + f.detail;
}

TEST(Announcement, ReadsWhatTheFilesHoldAndSaysWhereItStopped) {
  // Naming the folder by process id keeps runs in separate processes out of each other's files.
  const fs::path home = fs::temp_directory_path() / ("korvo-announcement-" + std::to_string(::getpid()));
  const std::string h = home.string();
  struct Case {
    std::string name;
    std::optional<std::string> path_config;  // "$" is the profile folder
    std::optional<std::string> named_conn;   // in $/data/server
    // Expected strings for the loose read, the strict read, and the loose read with dflt as
    // fallback.
    std::string loose, strict, loose_with_fallback;
  };
  // The fallback's conn.json always holds port 2, so a result with port 2 shows the fallback was
  // chosen.
  const std::string dflt = h + "/dflt";
  const std::vector<Case> cases = {
      {"named folder", R"({"url":"$/data","x":1})", R"({"port":1})", h + "/data {\"port\":1}", h + "/data {\"port\":1}",
       h + "/data {\"port\":1}"},
      {"no path config", std::nullopt, R"({"port":1})",
       "0 " + h + "/.korvo.path.config No such file or directory (os error 2)",
       "0 " + h + "/.korvo.path.config No such file or directory (os error 2)", dflt + " {\"port\":2}"},
      {"path config not JSON", "{url", R"({"port":1})",
       "1 " + h + "/.korvo.path.config key must be a string at line 1 column 2",
       "1 " + h + "/.korvo.path.config key must be a string at line 1 column 2", dflt + " {\"port\":2}"},
      {"url not text: the loose read's own step", R"({"url":7})", R"({"port":1})", "2 " + h + "/.korvo.path.config ",
       "1 " + h + "/.korvo.path.config invalid type: integer `7`, expected a string at line 1 column 8",
       dflt + " {\"port\":2}"},
      {"array form: the record's only", R"(["$/data"])", R"({"port":1})", "2 " + h + "/.korvo.path.config ",
       h + "/data {\"port\":1}", dflt + " {\"port\":2}"},
      {"no conn.json in the named folder: no second look", R"({"url":"$/data"})", std::nullopt,
       "3 " + h + "/data/server/conn.json No such file or directory (os error 2)",
       "3 " + h + "/data/server/conn.json No such file or directory (os error 2)",
       "3 " + h + "/data/server/conn.json No such file or directory (os error 2)"},
      {"conn.json not JSON", R"({"url":"$/data"})", "{\"port\":1,}",
       "4 " + h + "/data/server/conn.json trailing comma at line 1 column 11",
       "4 " + h + "/data/server/conn.json trailing comma at line 1 column 11",
       "4 " + h + "/data/server/conn.json trailing comma at line 1 column 11"},
  };
  auto write = [](const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  };
  for (const Case& c : cases) {
    // Each case starts from an empty home, so no file from an earlier case is left behind.
    fs::remove_all(home);
    write(home / "dflt/server/conn.json", R"({"port":2})");
    if (c.path_config) {
      std::string text = *c.path_config;
      // Only the first '$' is replaced by the home path.
      if (auto at = text.find('$'); at != std::string::npos) text.replace(at, 1, h);
      write(home / ".korvo.path.config", text);
    }
    if (c.named_conn) write(home / "data/server/conn.json", *c.named_conn);
    // The loose and strict reads diverge only on the path config: "url":7 stops the loose read at
    // step 2 with an empty detail and the strict one at step 1. A missing conn.json in the named
    // folder stays step 3 even when a fallback is given.
    EXPECT_EQ(shown<nlohmann::json>(h, std::nullopt), c.loose) << c.name;
    EXPECT_EQ(shown<StrictPathConfig>(h, std::nullopt), c.strict) << c.name;
    EXPECT_EQ(shown<nlohmann::json>(h, dflt), c.loose_with_fallback) << c.name;
  }
  fs::remove_all(home);
}

}  // namespace
}  // namespace korvo::service
