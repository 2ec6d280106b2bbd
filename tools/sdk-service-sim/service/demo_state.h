#pragma once
// What the demo service knows: SDK versions of every development group, the
// packages installed with them, extension SDKs and their packages, the two
// repository settings, and the certificate profiles with their key stores.
// Plain values; `DemoService` guards one `DemoState` with a mutex.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim::demo {

// Development groups as the service names them.
inline constexpr const char* kKorvo = "Korvo";
inline constexpr const char* kTv = "TV";
inline constexpr const char* kIot = "IOT-Headed + Mobile";

// One platform SDK the service can install: a version of one development group.
struct Sdk {
  std::string group;
  std::string version;
  bool installed = false;
  bool baseline = false;  // installed again by a reset
};

// A package that comes with an installed SDK, or a stand-alone tool.
struct CorePackage {
  std::string name;
  std::string group;    // the development group it belongs to ("Tools" for tools)
  std::string version;  // tools only; SDK packages carry their SDK's version
};

struct Extension {
  std::string id;
  std::string name;
  std::string repository;
  std::string repotype;  // "http" for URLs, "file" for local folders and archives
  std::optional<std::string> vendor;
  std::optional<std::string> description;
  bool active = false;
  std::string lastmodified;
  bool is_default = false;
  std::optional<std::string> error;  // set when its repository cannot be read
};

struct ExtensionPackage {
  std::string name;
  std::string version;
  std::optional<std::string> description;
  std::string extension_id;
  std::string file_name;
  std::optional<std::string> size;
  std::optional<std::string> license;
  std::optional<std::string> label;
  std::optional<std::string> depends;  // "a, b[>=1.2]"
  std::optional<std::string> attribute;
  bool installed = false;
};

// A key store file the service knows: one it made or one of the demo's.
struct KeyStore {
  nlohmann::json info;          // the certificate description handed to clients
  std::string password_digest;  // never the password itself
};

struct Profile {
  std::string name;
  std::string author;                      // key store paths
  std::string distributor;
  std::optional<std::string> distributor2;
  std::vector<std::string> ca_certificates;
};

struct DemoState {
  std::string data_dir;
  std::string sdk_path;

  // SDKs in the order the service lists them: Korvo newest first, then TV, then IoT.
  std::vector<Sdk> sdks;
  std::vector<CorePackage> sdk_packages;  // per development group
  std::vector<CorePackage> tools;
  int core_revision = 2;                  // patch level of every core package
  bool update_available = true;

  std::string platform_repository;
  std::string tv_repository;
  std::string downloaded_from;  // platform repository of the last package-list download
  bool reset_pending = false;

  std::vector<Extension> extensions;
  std::vector<ExtensionPackage> extension_packages;
  std::string extension_base_url;  // where extension packages are fetched from

  std::vector<Profile> profiles;
  std::string active_profile;
  std::map<std::string, KeyStore> key_stores;  // by path
  std::vector<std::string> duids;
};

// The demo's starting point. Paths are placed below `data_dir`.
DemoState initial_state(const std::string& data_dir);

// Versions a client may install, newest first.
std::vector<std::string> available_versions(const DemoState& s, const std::string& group);

// A one-way digest of a key store password, for comparing without keeping it.
std::string password_digest(const std::string& password);

// The current UTC time as "YYYY-MM-DDTHH:MM:SSZ".
std::string now_rfc3339();

}  // namespace sim::demo
