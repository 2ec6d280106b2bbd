/*
 * Tests the discovery readers against profile folders built in fresh temporary directories, with
 * HOME pointed at each one. A table runs every case through three readers and compares one shown
 * text per reader. The command readers (read_server_port, read_connection_info) read conn.json
 * loosely and fall back to a default data directory. read_conn_config parses conn.json strictly
 * into ConnConfig and needs the path config. Further tests cover an empty data-directory URL, an
 * unset HOME, and parse_conn_config on raw texts.
 */
#include "model/discovery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace stowline {
namespace {

namespace fs = std::filesystem;

// A temporary profile folder; HOME points at it for the test's length.
class TempHome {
 public:
  TempHome() {
    std::string pattern = (fs::temp_directory_path() / "discovery-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself and returns that buffer, which dir_ then
    // copies.
    dir_ = mkdtemp(pattern.data());
    // The previous HOME is remembered so the destructor can put it back.
    if (const char* old = std::getenv("HOME")) old_home_ = old;
    setenv("HOME", dir_.c_str(), 1);
  }
  ~TempHome() {
    // HOME is restored, or unset if it was unset before, so later tests see the original
    // environment.
    if (old_home_)
      setenv("HOME", old_home_->c_str(), 1);
    else
      unsetenv("HOME");
    // Removes the folder together with every file the test wrote.
    fs::remove_all(dir_);
  }
  const std::string& dir() const { return dir_; }
  void write(const std::string& relative, const std::string& text) const {
    fs::path path = fs::path(dir_) / relative;
    // Creates intermediate folders such as "data/server" on demand.
    fs::create_directories(path.parent_path());
    // Binary mode writes the bytes unchanged, including the "\xff" case. The temporary stream is
    // flushed and closed at the end of the statement, before any reader runs.
    std::ofstream(path, std::ios::binary) << text;
  }

 private:
  std::string dir_;
  std::optional<std::string> old_home_;
};

// A complete conn.json with all four members and a port that fits in 16 bits, so every reader
// accepts it.
constexpr const char* kConn = R"({"port":12346,"token":"tok","pid":42,"startedAt":"2026-01-01T00:00:00Z"})";

template <class T>
std::string shown(const korvo::Result<T>& r, std::string (*text)(const T&)) {
  return r ? text(*r) : "error: " + r.error();
}

// Taking std::uint64_t matches read_server_port's result type, which is why a port of 70000 passes
// that reader.
std::string port_text(const std::uint64_t& port) { return std::to_string(port); }
std::string info_text(const PortAndToken& info) { return std::to_string(info.port) + " " + info.token; }
// Re-serializing the parsed value makes expectations show member order and values as ConnConfig
// writes them.
std::string conn_text(const ConnConfig& conn) { return korvo::json::to_text(conn); }

// {files relative to the profile folder, where "$" stands for the folder itself}
struct Case {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;
  // Expected shown text. Like `info`, it is passed through expand because error messages contain
  // the full path.
  std::string port;    // read_server_port
  std::string info;    // read_connection_info
  // Not expanded, so these expectations contain no profile path.
  std::string socket;  // read_conn_config with the profile folder given
};

std::string expand(std::string text, const std::string& home) {
  // Replaces every "$" with the profile folder's path.
  for (std::size_t at; (at = text.find('$')) != std::string::npos;) text.replace(at, 1, home);
  return text;
}

TEST(Discovery, ReadersTable) {
  // Identical to kConn, so a round trip through ConnConfig preserves both the order and the
  // values.
  const std::string conn_out = R"({"port":12346,"token":"tok","pid":42,"startedAt":"2026-01-01T00:00:00Z"})";
  // read_conn_config has no default data directory and fails when .korvo.path.config is absent.
  const std::string socket_no_path = "error: Failed to read .korvo.path.config: No such file or directory (os error 2)";
  // The rows show how the readers differ. The command readers accept port 70000, keep the last of
  // duplicated members ("2"), and ignore a missing pid. The strict reader refuses all three but
  // accepts the array form [port, token, pid, startedAt], which the command readers report as
  // "Port not found". A missing token fails only read_connection_info. Unknown members are ignored
  // everywhere.
  const std::vector<Case> cases = {
      {"path config names the data directory",
       {{".korvo.path.config", R"({"url":"$/data","other":1})"}, {"data/server/conn.json", kConn}},
       "12346", "12346 tok", conn_out},
      {"no path config: default data directory for commands only",
       {{".korvo-extension-platform/server/conn.json", kConn}},
       "12346", "12346 tok", socket_no_path},
      {"path config not JSON",
       {{".korvo.path.config", "{url"}, {".korvo-extension-platform/server/conn.json", kConn}},
       "12346", "12346 tok", "error: Failed to parse .korvo.path.config: key must be a string at line 1 column 2"},
      {"url not a string",
       {{".korvo.path.config", R"({"url":7})"}, {".korvo-extension-platform/server/conn.json", kConn}},
       "12346", "12346 tok", "error: Invalid .korvo.path.config format"},
      {"path config not UTF-8",
       {{".korvo.path.config", "{\"url\":\"\xff\"}"}, {".korvo-extension-platform/server/conn.json", kConn}},
       "12346", "12346 tok", "error: Failed to read .korvo.path.config: stream did not contain valid UTF-8"},
      {"data directory with a trailing slash",
       {{".korvo.path.config", R"({"url":"$/data/"})"}, {"data/server/conn.json", kConn}},
       "12346", "12346 tok", conn_out},
      {"no conn.json",
       {{".korvo.path.config", R"({"url":"$/data"})"}},
       "error: Failed to read config file at $/data/server/conn.json: No such file or directory (os error 2)",
       "error: Failed to read config file at $/data/server/conn.json: No such file or directory (os error 2)",
       "error: Failed to read conn.json: No such file or directory (os error 2)"},
      {"conn.json not JSON",
       {{".korvo.path.config", R"({"url":"$/d"})"}, {"d/server/conn.json", "{\"port\":1,}"}},
       "error: Failed to parse config JSON: trailing comma at line 1 column 11",
       "error: Failed to parse config JSON: trailing comma at line 1 column 11",
       "error: Failed to parse conn.json: trailing comma at line 1 column 11"},
      {"port out of 16 bits",
       {{".korvo.path.config", R"({"url":"$/d"})"},
        {"d/server/conn.json", R"({"port":70000,"token":"t","pid":1,"startedAt":"s"})"}},
       "70000", "70000 t",
       "error: Failed to parse conn.json: invalid value: integer `70000`, expected u16 at line 1 column 13"},
      {"port as a string",
       {{".korvo.path.config", R"({"url":"$/d"})"},
        {"d/server/conn.json", R"({"port":"12346","token":"t","pid":1,"startedAt":"s"})"}},
       "error: Port not found in config file", "error: Port not found in config file",
       "error: Failed to parse conn.json: invalid type: string \"12346\", expected u16 at line 1 column 15"},
      {"negative port",
       {{".korvo.path.config", R"({"url":"$/d"})"}, {"d/server/conn.json", R"({"port":-1,"token":"t"})"}},
       "error: Port not found in config file", "error: Port not found in config file",
       "error: Failed to parse conn.json: invalid value: integer `-1`, expected u16 at line 1 column 10"},
      {"fractional port",
       {{".korvo.path.config", R"({"url":"$/d"})"}, {"d/server/conn.json", R"({"port":1.0})"}},
       "error: Port not found in config file", "error: Port not found in config file",
       "error: Failed to parse conn.json: invalid type: floating point `1.0`, expected u16 at line 1 column 11"},
      {"no token",
       {{".korvo.path.config", R"({"url":"$/d"})"}, {"d/server/conn.json", R"({"port":5,"pid":1,"startedAt":"s"})"}},
       "5", "error: Token not found in config file",
       "error: Failed to parse conn.json: missing field `token` at line 1 column 34"},
      {"no pid or startedAt",
       {{".korvo.path.config", R"({"url":"$/d"})"}, {"d/server/conn.json", R"({"port":5,"token":"t"})"}},
       "5", "5 t", "error: Failed to parse conn.json: missing field `pid` at line 1 column 22"},
      {"member given twice",
       {{".korvo.path.config", R"({"url":"$/d"})"},
        {"d/server/conn.json", R"({"port":1,"port":2,"token":"t","pid":1,"startedAt":"s"})"}},
       "2", "2 t", "error: Failed to parse conn.json: duplicate field `port` at line 1 column 16"},
      {"array of the four values",
       {{".korvo.path.config", R"({"url":"$/d"})"}, {"d/server/conn.json", R"([7,"t",1,"s"])"}},
       "error: Port not found in config file", "error: Port not found in config file",
       R"({"port":7,"token":"t","pid":1,"startedAt":"s"})"},
      {"unknown members in both files",
       {{".korvo.path.config", R"({"x":[],"url":"$/d"})"},
        {"d/server/conn.json", R"({"extra":{"a":1},"port":9,"token":"t","pid":4294967295,"startedAt":"s"})"}},
       "9", "9 t", R"({"port":9,"token":"t","pid":4294967295,"startedAt":"s"})"},
  };
  for (const auto& c : cases) {
    // A new TempHome per case keeps files from leaking between cases and restores HOME at the end
    // of each iteration.
    TempHome home;
    // Contents are expanded so that the path config's "url" points into this case's folder.
    for (const auto& [path, text] : c.files) home.write(path, expand(text, home.dir()));
    EXPECT_EQ(shown(read_server_port(), port_text), expand(c.port, home.dir())) << c.name;
    EXPECT_EQ(shown(read_connection_info(), info_text), expand(c.info, home.dir())) << c.name;
    // The folder is passed explicitly rather than found through HOME.
    EXPECT_EQ(shown(read_conn_config(home.dir()), conn_text), c.socket) << c.name;
  }
}

TEST(Discovery, EmptyUrlJoinsDifferently) {
  // The command reader concatenates ("" + "/server/conn.json": the root); the socket
  // reader joins paths ("server/conn.json": below the working directory).
  if (fs::exists("/server/conn.json")) GTEST_SKIP() << "this machine has a /server/conn.json";
  TempHome home;
  home.write(".korvo.path.config", R"({"url":""})");
  EXPECT_EQ(resolve_data_dir(home.dir()), "");
  EXPECT_EQ(read_server_port().error(),
            "Failed to read config file at /server/conn.json: No such file or directory (os error 2)");
  // The working directory is saved because the socket reader resolves the empty URL relative to
  // it.
  fs::path old = fs::current_path();
  fs::current_path(home.dir());
  home.write("server/conn.json", kConn);
  auto conn = read_conn_config(home.dir());
  // It is restored before the ASSERT, so a failed assertion, which returns early, cannot leave the
  // process in the temporary folder.
  fs::current_path(old);
  ASSERT_TRUE(conn) << conn.error();
  EXPECT_EQ(conn->port, 12346);
}

TEST(Discovery, HomeUnsetOrProfileUnknown) {
  TempHome home;
  home.write(".korvo.path.config", R"({"url":"$/d"})");
  // HOME is unset after TempHome has been constructed, and TempHome's destructor still restores
  // the original value.
  unsetenv("HOME");
  EXPECT_EQ(read_server_port().error(), "HOME environment variable not set");
  EXPECT_EQ(read_connection_info().error(), "HOME environment variable not set");
  // With nullopt the reader looks for the profile itself and reports a different message from the
  // command readers.
  EXPECT_EQ(read_conn_config(std::nullopt).error(), "Could not find home directory");
}

TEST(Discovery, ParseConnConfigTable) {
  // Surrounding whitespace is accepted, and any other trailing text is refused with its column. An
  // array needs exactly four elements. A pid above 32 bits and a null token are refused.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {" \n{\"port\":1,\"token\":\"t\",\"pid\":2,\"startedAt\":\"s\"}\r\n\t",
       R"({"port":1,"token":"t","pid":2,"startedAt":"s"})"},
      {R"({"port":1,"token":"t","pid":2,"startedAt":"s"} x)", "trailing characters at line 1 column 48"},
      {R"([1,"t",2])", "invalid length 3, expected struct ConnConfig with 4 elements at line 1 column 9"},
      {R"([1,"t",2,"s",5])", "trailing characters at line 1 column 14"},
      {R"("conn")", "invalid type: string \"conn\", expected struct ConnConfig at line 1 column 6"},
      {R"({"port":65535,"token":"t","pid":4294967296,"startedAt":"s"})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 42"},
      {R"({"token":"t","pid":1,"startedAt":"s"})", "missing field `port` at line 1 column 37"},
      {R"({"port":1,"token":null,"pid":1,"startedAt":"s"})", "invalid type: null, expected a string at line 1 column 22"},
  };
  for (const auto& [text, expected] : rows) {
    auto r = parse_conn_config(text);
    // A successful parse is rendered by to_text, so input with surrounding whitespace compares as
    // compact text.
    EXPECT_EQ(r ? korvo::json::to_text(*r) : r.error(), expected) << text;
  }
}

}  // namespace
}  // namespace stowline
