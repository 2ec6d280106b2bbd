/*
 * Tests the service path and URL helpers. Config-file paths come out the same with or without a
 * trailing slash. Events URLs percent-encode the token as a single query value, and the printable
 * form masks it. api_url writes the port it is given unchanged. read_text_file gives the file
 * text, or error text for invalid UTF-8 and for missing files.
 */
#include "korvo/service/files.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

namespace korvo::service {
namespace {

TEST(ServiceFiles, Paths) {
  EXPECT_EQ(path_config_file("/home/a"), "/home/a/.korvo.path.config");
  EXPECT_EQ(path_config_file("/home/a/"), "/home/a/.korvo.path.config");
  EXPECT_EQ(default_data_dir("."), "./.korvo-extension-platform");
  EXPECT_EQ(conn_json_file("/data"), "/data/server/conn.json");
}

TEST(ServiceFiles, EventsUrlKeepsTheTokenOneQueryValue) {
  struct Case {
    std::string token, url;
  };
  for (const Case& c : std::vector<Case>{{"abc", "ws://127.0.0.1:5/events?token=abc"},
                                         {"", "ws://127.0.0.1:5/events?token="},
                                         {"a&b=c#d e+f", "ws://127.0.0.1:5/events?token=a%26b%3Dc%23d%20e%2Bf"}}) {
    EXPECT_EQ(events_url(5, c.token), c.url) << c.token;
  }
  EXPECT_EQ(printable_events_url(12346), "ws://127.0.0.1:12346/events?token=***");
}

TEST(ServiceFiles, ApiUrlTakesThePortAsRead) { EXPECT_EQ(api_url(70000), "http://127.0.0.1:70000/api/v1"); }

TEST(ServiceFiles, ReadTextFile) {
  // The process id in the directory name keeps runs that happen at the same time from sharing
  // files.
  auto dir = std::filesystem::temp_directory_path() / ("korvo-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "good") << "{\"port\": 1}";
  // These two bytes cannot start any UTF-8 sequence, so the read fails on encoding and not on
  // access.
  std::ofstream(dir / "bad") << std::string("\xff\xfe", 2);
  EXPECT_EQ(read_text_file((dir / "good").string()).value(), "{\"port\": 1}");
  EXPECT_EQ(read_text_file((dir / "bad").string()).error(), "stream did not contain valid UTF-8");
  EXPECT_EQ(read_text_file((dir / "missing").string()).error(), "No such file or directory (os error 2)");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korvo::service
