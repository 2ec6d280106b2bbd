/*
 * Tests the commands that answer without the service: the port and the connection info are read
 * from conn.json under a temporary HOME, and initialize_sdk gives a fixed answer. The fixture
 * points HOME at a directory named by the process id, writes conn.json there per case, and in
 * TearDown restores the saved HOME and deletes the directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "commands.h"

namespace stowline {
namespace {

// A profile folder of its own with conn.json in the default data directory.
class InProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time apart.
    home_ = std::filesystem::temp_directory_path() / ("stowline-inproc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_ / ".korvo-extension-platform" / "server");
    // HOME is saved only if it was set, and TearDown restores it only in that case.
    if (const char* h = std::getenv("HOME")) saved_home_ = h;
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_home_) ::setenv("HOME", saved_home_->c_str(), 1);
    std::filesystem::remove_all(home_);
  }
  void write_conn(const std::string& text) {
    std::ofstream(home_ / ".korvo-extension-platform" / "server" / "conn.json") << text;
  }
  // Renders a result as its text, or as "error: " followed by the message.
  static std::string answer(const CommandResult& r) { return r ? r->text() : "error: " + r.error(); }

  std::filesystem::path home_;
  std::optional<std::string> saved_home_;
};

TEST_F(InProcessTest, AnswersFromConnJson) {
  struct Case {
    std::string conn;
    std::string port;
    std::string info;
  };
  // Extra fields are ignored, and the escaped quote in the token survives. A missing token fails
  // only the info. A port given as a string fails both commands.
  const Case cases[] = {
      {R"({"port":12346,"token":"t\"1","pid":1,"startedAt":"x"})", "12346", R"({"port":12346,"token":"t\"1"})"},
      {R"({"port":70000,"token":"t"})", "70000", R"({"port":70000,"token":"t"})"},
      {R"({"port":12346})", "12346", "error: Token not found in config file"},
      {R"({"port":"12346","token":"t"})", "error: Port not found in config file",
       "error: Port not found in config file"},
  };
  for (const Case& c : cases) {
    write_conn(c.conn);
    EXPECT_EQ(answer(get_server_port()), c.port) << c.conn;
    EXPECT_EQ(answer(get_connection_info()), c.info) << c.conn;
  }
}

TEST_F(InProcessTest, FixedAnswersNeedNoService) {
  EXPECT_EQ(answer(initialize_sdk()), "\"SDK initialization started\"");
  std::string missing = answer(get_server_port());
  // rfind at position 0 works as a prefix test. The system's reason for the failure follows the
  // path.
  EXPECT_EQ(missing.rfind("error: Failed to read config file at " + home_.string() +
                              "/.korvo-extension-platform/server/conn.json: ",
                          0),
            0u)
      << missing;
  ::unsetenv("HOME");
  // initialize_sdk still answers when HOME is unset.
  EXPECT_EQ(answer(get_server_port()), "error: HOME environment variable not set");
  EXPECT_EQ(answer(initialize_sdk()), "\"SDK initialization started\"");
}

}  // namespace
}  // namespace stowline
