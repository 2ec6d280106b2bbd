/*
 * Resolves base-directory variables to folders the way XDG desktops lay them out.
 * process_environment captures how the process reads environment variables, its home folder and
 * the folder of its executable. xdg_directories pairs that with an application identifier in a
 * resolver that works out each directory on every call. Variables are looked up at call time, and
 * user-dirs.dirs is read again on each user-folder lookup.
 */
#include "host/acl/directories.h"

#include <cstdlib>
#include <fstream>

#include "korvo/profile/profile.h"

namespace host::acl {

namespace fs = std::filesystem;

std::optional<BaseDirectory> base_directory(std::string_view variable) {
  for (const auto& [dir, name] : kBaseDirectories) {
    // Linear search by variable name; an unknown name gives nothing.
    if (name == variable) return dir;
  }
  return std::nullopt;
}

DirectoryEnvironment process_environment() {
  DirectoryEnvironment env;
  // The lookup reads the environment each time it is called, so later changes to the environment
  // are seen.
  env.getenv = [](std::string_view name) -> std::optional<std::string> {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  // An empty HOME counts as unset. If neither source gives a home, home stays empty and every
  // directory below home resolves to nothing.
  if (const char* home = std::getenv("HOME"); home && *home) {
    env.home = home;
  } else if (auto passwd_home = korvo::profile::home_from_passwd()) {
    env.home = *passwd_home;
  }
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, the resource folder stays empty and the resource directory
  // resolves to nothing.
  if (!ec) env.resource = exe.parent_path();
  return env;
}

namespace {

struct UserDir {
  BaseDirectory directory;
  std::string_view key;       // XDG_<key>_DIR
  std::string_view fallback;  // below the home folder
};

constexpr UserDir kUserDirs[] = {
    {BaseDirectory::audio, "MUSIC", "Music"},
    {BaseDirectory::desktop, "DESKTOP", "Desktop"},
    {BaseDirectory::document, "DOCUMENTS", "Documents"},
    {BaseDirectory::download, "DOWNLOAD", "Downloads"},
    {BaseDirectory::picture, "PICTURES", "Pictures"},
    {BaseDirectory::public_share, "PUBLICSHARE", "Public"},
    {BaseDirectory::templates, "TEMPLATES", "Templates"},
    {BaseDirectory::video, "VIDEOS", "Videos"},
};

// A value of user-dirs.dirs: "$HOME/Music" or an absolute path, in quotes.
std::optional<fs::path> user_dir_value(std::string_view value, const fs::path& home) {
  // Only values in double quotes are taken. Inside them, $HOME/Music gives home/Music, while a
  // relative path or any other variable gives nothing, so the caller keeps searching.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  value = value.substr(1, value.size() - 2);
  if (value == "$HOME") return home;
  if (value.starts_with("$HOME/")) return home / value.substr(6);
  if (value.starts_with("/")) return fs::path(value);
  return std::nullopt;
}

class Xdg {
 public:
  Xdg(std::string identifier, DirectoryEnvironment env) : id_(std::move(identifier)), env_(std::move(env)) {}

  std::optional<fs::path> operator()(BaseDirectory d) const {
    switch (d) {
      case BaseDirectory::app_config: return below(config(), id_);
      case BaseDirectory::app_data:
      // Data and local data share one folder here, both for the application and for the user.
      case BaseDirectory::app_local_data: return below(data(), id_);
      case BaseDirectory::app_cache: return below(cache(), id_);
      case BaseDirectory::app_log: return below(state(), id_);
      case BaseDirectory::cache: return cache();
      case BaseDirectory::config: return config();
      case BaseDirectory::data:
      case BaseDirectory::local_data: return data();
      case BaseDirectory::executable: return absolute_var("XDG_BIN_HOME", ".local/bin");
      case BaseDirectory::font: return below(data(), "fonts");
      case BaseDirectory::home: return home();
      case BaseDirectory::log: return state();
      case BaseDirectory::resource:
        if (env_.resource.empty()) return std::nullopt;
        return env_.resource;
      case BaseDirectory::runtime: return env_absolute("XDG_RUNTIME_DIR");
      case BaseDirectory::temp:
        if (auto t = env_absolute("TMPDIR")) return t;
        // Temp always resolves: TMPDIR when it is absolute, otherwise /tmp.
        return fs::path("/tmp");
      default: return user_dir(d);
    }
  }

 private:
  std::optional<fs::path> home() const {
    if (env_.home.empty()) return std::nullopt;
    return env_.home;
  }
  std::optional<fs::path> env_absolute(std::string_view name) const {
    auto v = env_.getenv ? env_.getenv(name) : std::nullopt;
    // A variable counts only when it holds an absolute path. For example, XDG_CONFIG_HOME=cfg is
    // ignored, and config falls back to home/.config.
    if (!v || v->empty() || v->front() != '/') return std::nullopt;
    return fs::path(*v);
  }
  std::optional<fs::path> absolute_var(std::string_view name, std::string_view below_home) const {
    if (auto v = env_absolute(name)) return v;
    if (auto h = home()) return *h / below_home;
    return std::nullopt;
  }
  std::optional<fs::path> config() const { return absolute_var("XDG_CONFIG_HOME", ".config"); }
  std::optional<fs::path> data() const { return absolute_var("XDG_DATA_HOME", ".local/share"); }
  std::optional<fs::path> cache() const { return absolute_var("XDG_CACHE_HOME", ".cache"); }
  std::optional<fs::path> state() const { return absolute_var("XDG_STATE_HOME", ".local/state"); }
  static std::optional<fs::path> below(std::optional<fs::path> base, std::string_view name) {
    // An empty identifier leaves every application directory unresolved.
    if (!base || name.empty()) return std::nullopt;
    return *base / name;
  }

  // XDG_<KEY>_DIR from the environment, else from user-dirs.dirs, else the
  // usual folder below home.
  std::optional<fs::path> user_dir(BaseDirectory d) const {
    const auto h = home();
    // Without a home folder, user folders resolve to nothing, even when their XDG variable is set.
    if (!h) return std::nullopt;
    for (const auto& u : kUserDirs) {
      if (u.directory != d) continue;
      const std::string var = "XDG_" + std::string(u.key) + "_DIR";
      if (auto v = env_absolute(var)) return v;
      if (const auto cfg = config()) {
        std::ifstream in(*cfg / "user-dirs.dirs");
        std::string line;
        while (std::getline(in, line)) {
          // The first line for this variable whose value parses wins. Lines that fail to parse are
          // skipped, and a missing file yields no lines at all.
          if (!line.starts_with(var + "=")) continue;
          if (auto p = user_dir_value(std::string_view(line).substr(var.size() + 1), *h)) return p;
        }
      }
      // For example, the download folder falls back to home/Downloads.
      return *h / u.fallback;
    }
    // Reached for a directory that is neither handled by the switch nor listed in kUserDirs.
    return std::nullopt;
  }

  std::string id_;
  DirectoryEnvironment env_;
};

}  // namespace

DirectoryResolver xdg_directories(std::string identifier, DirectoryEnvironment environment) {
  return Xdg(std::move(identifier), std::move(environment));
}

}  // namespace host::acl
