#pragma once
// A temporary home folder with its own password database entry, for benchmarks that
// start a real program: nss_wrapper names the folder as the home directory, so the
// user's own home is never read.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace bench {

class Profile {
 public:
  explicit Profile(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    dir_ = pattern;
    std::ofstream(dir_ / "passwd") << "tester:x:" << getuid() << ":" << getgid() << ":tester:" << dir_.string()
                                   << ":/bin/sh\n";
    std::ofstream(dir_ / "group") << "tester:x:" << getgid() << ":\n";
  }
  ~Profile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // This process's environment with the profile's folders in place of the user's, and
  // a runtime folder of its own per launch.
  std::vector<std::string> environment(int launch) const {
    const std::filesystem::path runtime = dir_ / ("run-" + std::to_string(launch));
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    static constexpr const char* kReplaced[] = {"HOME=", "XDG_", "LD_PRELOAD=", "NSS_WRAPPER_"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string_view var = *e;
      if (std::none_of(std::begin(kReplaced), std::end(kReplaced), [&](const char* p) { return var.starts_with(p); }))
        env.emplace_back(var);
    }
    env.push_back("HOME=" + dir_.string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    env.push_back("XDG_CONFIG_HOME=" + (dir_ / "config").string());
    env.push_back("XDG_DATA_HOME=" + (dir_ / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (dir_ / "cache").string());
    env.push_back("LD_PRELOAD=libnss_wrapper.so");
    env.push_back("NSS_WRAPPER_PASSWD=" + (dir_ / "passwd").string());
    env.push_back("NSS_WRAPPER_GROUP=" + (dir_ / "group").string());
    return env;
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace bench
