#pragma once
// The base directories that scope patterns start with ("$APPDATA/**") and the
// per-user folders they stand for on this desktop (XDG base directories; the
// application's own ones are named after its identifier).

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host::acl {

enum class BaseDirectory {
  app_config,     // $APPCONFIG     $XDG_CONFIG_HOME/<identifier>
  app_data,       // $APPDATA       $XDG_DATA_HOME/<identifier>
  app_local_data, // $APPLOCALDATA  $XDG_DATA_HOME/<identifier>
  app_cache,      // $APPCACHE      $XDG_CACHE_HOME/<identifier>
  app_log,        // $APPLOG        $XDG_STATE_HOME/<identifier>
  audio,          // $AUDIO         XDG user directory MUSIC
  cache,          // $CACHE         $XDG_CACHE_HOME or ~/.cache
  config,         // $CONFIG        $XDG_CONFIG_HOME or ~/.config
  data,           // $DATA          $XDG_DATA_HOME or ~/.local/share
  desktop,        // $DESKTOP       XDG user directory DESKTOP
  document,       // $DOCUMENT      XDG user directory DOCUMENTS
  download,       // $DOWNLOAD      XDG user directory DOWNLOAD
  executable,     // $EXE           $XDG_BIN_HOME or ~/.local/bin
  font,           // $FONT          $XDG_DATA_HOME/fonts
  home,           // $HOME
  local_data,     // $LOCALDATA     $XDG_DATA_HOME
  log,            // $LOG           $XDG_STATE_HOME or ~/.local/state
  picture,        // $PICTURE       XDG user directory PICTURES
  public_share,   // $PUBLIC        XDG user directory PUBLICSHARE
  resource,       // $RESOURCE      the folder of the program's executable
  runtime,        // $RUNTIME       $XDG_RUNTIME_DIR (none when unset)
  temp,           // $TEMP          $TMPDIR or /tmp
  templates,      // $TEMPLATE      XDG user directory TEMPLATES
  video,          // $VIDEO         XDG user directory VIDEOS
};

struct BaseDirectoryName {
  BaseDirectory directory;
  std::string_view variable;  // without the "$"
};

inline constexpr std::array<BaseDirectoryName, 24> kBaseDirectories{{
    {BaseDirectory::app_config, "APPCONFIG"},
    {BaseDirectory::app_data, "APPDATA"},
    {BaseDirectory::app_local_data, "APPLOCALDATA"},
    {BaseDirectory::app_cache, "APPCACHE"},
    {BaseDirectory::app_log, "APPLOG"},
    {BaseDirectory::audio, "AUDIO"},
    {BaseDirectory::cache, "CACHE"},
    {BaseDirectory::config, "CONFIG"},
    {BaseDirectory::data, "DATA"},
    {BaseDirectory::desktop, "DESKTOP"},
    {BaseDirectory::document, "DOCUMENT"},
    {BaseDirectory::download, "DOWNLOAD"},
    {BaseDirectory::executable, "EXE"},
    {BaseDirectory::font, "FONT"},
    {BaseDirectory::home, "HOME"},
    {BaseDirectory::local_data, "LOCALDATA"},
    {BaseDirectory::log, "LOG"},
    {BaseDirectory::picture, "PICTURE"},
    {BaseDirectory::public_share, "PUBLIC"},
    {BaseDirectory::resource, "RESOURCE"},
    {BaseDirectory::runtime, "RUNTIME"},
    {BaseDirectory::temp, "TEMP"},
    {BaseDirectory::templates, "TEMPLATE"},
    {BaseDirectory::video, "VIDEO"},
}};

// The directory named by a variable ("APPDATA", without the "$").
std::optional<BaseDirectory> base_directory(std::string_view variable);

// The folder a base directory stands for, or nothing when this system has none.
using DirectoryResolver = std::function<std::optional<std::filesystem::path>(BaseDirectory)>;

// What the XDG rules read: environment variables, the home folder and the
// program's own folder. Tests pass their own.
struct DirectoryEnvironment {
  std::function<std::optional<std::string>(std::string_view)> getenv;
  std::filesystem::path home;
  std::filesystem::path resource;  // empty: none
};

// This process: its environment, HOME (else the password database's home of
// the user) and the folder of /proc/self/exe.
DirectoryEnvironment process_environment();

// The XDG base-directory rules, with the application's own directories named
// after `identifier`. Relative XDG variables are ignored, as the rules say.
DirectoryResolver xdg_directories(std::string identifier, DirectoryEnvironment environment);

}  // namespace host::acl
