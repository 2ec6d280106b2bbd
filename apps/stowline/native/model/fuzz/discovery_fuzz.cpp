// Arbitrary bytes as conn.json and as the path config, through both discovery readers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "model/discovery.h"

namespace {

namespace fs = std::filesystem;

// One temporary profile folder for the whole run, named by HOME.
struct TempProfile {
  std::string dir;
  TempProfile() {
    // In memory where possible: every run writes and reads the files anew.
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "discovery-fuzz-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    fs::create_directories(fs::path(dir) / "d" / "server");
    setenv("HOME", dir.c_str(), 1);
  }
  ~TempProfile() { fs::remove_all(dir); }
};

const std::string& profile() {
  static TempProfile made;
  return made.dir;
}

void put(const std::string& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string& home = profile();
  (void)stowline::parse_conn_config(text);

  // The bytes as conn.json of a well-formed path config.
  put(home + "/.korvo.path.config", R"({"url":")" + home + R"(/d"})");
  put(home + "/d/server/conn.json", text);
  auto port = stowline::read_server_port();
  auto info = stowline::read_connection_info();
  auto conn = stowline::read_conn_config(home);
  // Both readers that succeed agree on the port.
  if (info && (!port || *port != info->port)) std::abort();
  if (conn && port && *port != conn->port) std::abort();

  // The bytes as the path config: the command reader never fails because of it.
  put(home + "/.korvo.path.config", text);
  (void)stowline::resolve_data_dir(home);
  (void)stowline::read_conn_config(home);
  return 0;
}
