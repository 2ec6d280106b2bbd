// The demo's starting data.

#include "service/demo_state.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <openssl/evp.h>

namespace sim::demo {
namespace {

// This is the base of the starting repository URLs. attach() later points the platform, TV and
// extension base settings at the server's own mirror instead.
constexpr const char* kPackageServer = "https://packages.korvo.example";

nlohmann::json cert_info(const std::string& common_name, const std::string& issuer,
                         const std::string& organization, const std::string& unit,
                         const std::string& valid_to, const std::string& location) {
  // Country, state and city are the same for every demo key store. keyFileLocation repeats the
  // path under which the store is filed.
  return {{"commonName", common_name},
          {"issuer", issuer},
          {"country", "NL"},
          {"state", "Noord-Holland"},
          {"city", "Haarlem"},
          {"organization", organization},
          {"organizationalUnit", unit},
          {"validTo", valid_to},
          {"keyFileLocation", location}};
}

}  // namespace

// The result is UTC with second precision and a trailing "Z". Its 20 characters fit the 32-byte
// buffer, which strftime fills and terminates.
std::string now_rfc3339() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&t, &utc);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text.data();
}

std::string password_digest(const std::string& password) {
  // A fixed salt keeps the digest of one demo apart from plain SHA-256 tables.
  const std::string salted = "korvo-sim-keystore:" + password;
  // EVP_MAX_MD_SIZE bounds any digest. For SHA-256, `len` comes back as 32, giving 64 lowercase
  // hex characters.
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  EVP_Digest(salted.data(), salted.size(), md.data(), &len, EVP_sha256(), nullptr);
  std::string hex;
  hex.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    std::array<char, 3> byte{};
    // Each byte becomes two hex digits plus the terminator, which is why the buffer holds three
    // chars.
    std::snprintf(byte.data(), byte.size(), "%02x", md[i]);
    hex += byte.data();
  }
  return hex;
}

// Versions come back in the order of s.sdks, whether installed or not, and an unknown group gives
// an empty list. For kTv in the starting state that is 9.0, 8.0, 7.0.
std::vector<std::string> available_versions(const DemoState& s, const std::string& group) {
  std::vector<std::string> out;
  for (const Sdk& sdk : s.sdks) {
    if (sdk.group == group) out.push_back(sdk.version);
  }
  return out;
}

DemoState initial_state(const std::string& data_dir) {
  DemoState s;
  s.data_dir = data_dir;
  s.sdk_path = data_dir + "/korvo-sdk";

  // There are three versions per group, newest first. Both flags start false and are set by the
  // loop below.
  for (const char* v : {"10.0", "9.0", "8.0"}) s.sdks.push_back({kKorvo, v, false, false});
  for (const char* v : {"9.0", "8.0", "7.0"}) s.sdks.push_back({kTv, v, false, false});
  for (const char* v : {"7.0", "6.5", "6.0"}) s.sdks.push_back({kIot, v, false, false});
  for (Sdk& sdk : s.sdks) {
    // Exactly one version per group starts installed, and baseline starts equal to installed.
    const bool installed = (sdk.group == kKorvo && sdk.version == "9.0") ||
                           (sdk.group == kTv && sdk.version == "8.0") ||
                           (sdk.group == kIot && sdk.version == "6.5");
    sdk.installed = sdk.baseline = installed;
  }
  s.sdk_packages = {{"korvo-core", kKorvo, ""},         {"korvo-emulator-image", kKorvo, ""},
                    {"korvo-web-cli", kKorvo, ""},      {"tv-core", kTv, ""},
                    {"tv-emulator-image", kTv, ""},     {"iot-headed-core", kIot, ""},
                    {"mobile-profile", kIot, ""}};
  s.tools = {{"device-bridge", "Tools", "4.2.1"},
             {"certificate-manager", "Tools", "2.3.0"},
             {"emulator-manager", "Tools", "1.8.4"}};

  // These two repository values and downloaded_from are what attach() replaces with the loopback
  // mirror. downloaded_from starts as the platform repository.
  s.platform_repository = std::string(kPackageServer) + "/sdk/korvostudio/official/";
  s.tv_repository = std::string(kPackageServer) + "/sdk/extensions/tv_extensions/";
  s.downloaded_from = s.platform_repository;

  const std::string stamp = "2026-11-30T09:12:44Z";
  // There are four extensions. Two sit on the package server, one is read from an archive path
  // under data_dir with the "file" type, and one carries an error text as its last member where
  // the others have nullopt.
  s.extensions = {
      {"tv-extensions", "TV Extensions", s.tv_repository, "http", "Korvo",
       "Web runtime, media and emulator packages for TV targets", true, stamp, true, std::nullopt},
      {"iot-headed", "IoT-Headed Extensions",
       std::string(kPackageServer) + "/sdk/extensions/Korvo_IoT_Headed/", "http", "Korvo",
       "Device profiles and samples for headed IoT boards", true, stamp, true, std::nullopt},
      {"wearable-lab", "Wearable Lab", data_dir + "/extensions/wearable-lab.zip", "file",
       "Lumen Labs", "Watch-face toolkit from a local archive", false, stamp, false, std::nullopt},
      {"partner-media", "Partner Media SDK", "https://media-partner.invalid/korvo/sdk/", "http",
       std::nullopt, std::nullopt, true, stamp, false,
       "Repository is not reachable: name resolution failed"},
  };
  s.extension_base_url = std::string(kPackageServer) + "/sdk/extensions/packages/";
  // The lambda derives the rest of each package. The description is the label followed by " for …
  // applications", and name "tv-base-libs" with version "1.4.0" gives the file name
  // "tv-base-libs_1.4.0.zip".
  auto pkg = [](std::string name, std::string version, std::string ext, std::string label,
                std::optional<std::string> depends, std::optional<std::string> attribute,
                std::string size, bool installed) {
    ExtensionPackage p;
    p.name = std::move(name);
    p.version = std::move(version);
    p.description = label + " for Korvo applications";
    p.extension_id = std::move(ext);
    p.file_name = p.name + "_" + p.version + ".zip";
    p.size = std::move(size);
    p.license = "Korvo SDK License Agreement";
    p.label = std::move(label);
    p.depends = std::move(depends);
    p.attribute = std::move(attribute);
    p.installed = installed;
    return p;
  };
  // Seven packages are defined, and only tv-base-libs and tv-web-runtime start installed.
  // Dependency texts such as "tv-base-libs[>=1.2]" are stored as written, and `attribute` is
  // either nullopt or "root".
  s.extension_packages = {
      pkg("tv-base-libs", "1.4.0", "tv-extensions", "TV Base Libraries", std::nullopt,
          std::nullopt, "18 MB", true),
      pkg("tv-web-runtime", "3.1.2", "tv-extensions", "TV Web Runtime", "tv-base-libs[>=1.2]",
          "root", "64 MB", true),
      pkg("tv-media-player", "2.0.5", "tv-extensions", "TV Media Player",
          "tv-web-runtime, tv-base-libs[>=1.4]", "root", "22 MB", false),
      pkg("tv-emulator-image", "9.0.1", "tv-extensions", "TV Emulator Image", "tv-base-libs",
          "root", "1.2 GB", false),
      pkg("iot-board-profiles", "1.0.3", "iot-headed", "IoT Board Profiles", std::nullopt, "root",
          "4 MB", false),
      pkg("iot-headed-samples", "1.1.0", "iot-headed", "IoT Headed Samples", "iot-board-profiles",
          "root", "9 MB", false),
      pkg("wearable-watchface-kit", "0.9.0", "wearable-lab", "Watch-face Kit", std::nullopt,
          "root", "12 MB", false),
  };

  // Every key store and profile path is built from this folder, so the keys of s.key_stores and
  // the paths in s.profiles agree character for character.
  const std::string certs = data_dir + "/certificates";
  const std::string ca = certs + "/ca/korvo-developer-ca.cer";
  struct DemoKey {
    const char* file;  // below the certificates folder
    const char* common_name;
    const char* issuer;
    const char* organization;
    const char* unit;
    const char* valid_to;
    const char* password;
  };
  // There are five stores in two folders. The stores of one folder share a password, and each is
  // filed under certs followed by its `file`.
  const DemoKey keys[] = {
      {"/demo-korvo/author.p12", "Demo Developer", "Korvo Developer CA", "Demo Apps", "Mobile",
       "2031-06-30T23:59:59Z", "demo-password"},
      {"/demo-korvo/distributor.p12", "Korvo Public Distributor", "Korvo Distributor CA", "Korvo",
       "Store", "2030-12-31T23:59:59Z", "demo-password"},
      {"/tv-release/author.p12", "TV Release Team", "Korvo Developer CA", "Demo Apps", "TV",
       "2032-03-15T23:59:59Z", "release-password"},
      {"/tv-release/distributor.p12", "Korvo Partner Distributor", "Korvo Distributor CA", "Korvo",
       "Partner", "2030-12-31T23:59:59Z", "release-password"},
      {"/tv-release/distributor2.p12", "Korvo Platform Distributor", "Korvo Distributor CA",
       "Korvo", "Platform", "2029-09-30T23:59:59Z", "release-password"},
  };
  // The state keeps only the salted digest of each password, never the plain text.
  for (const DemoKey& k : keys) {
    const std::string path = certs + k.file;
    s.key_stores[path] = KeyStore{
        cert_info(k.common_name, k.issuer, k.organization, k.unit, k.valid_to, path),
        password_digest(k.password)};
  }
  // Each profile names an author store, a distributor store, an optional second distributor
  // (nullopt for demo-korvo) and a list holding the one CA path. The store paths are exactly keys
  // of s.key_stores.
  s.profiles = {
      {"demo-korvo", certs + "/demo-korvo/author.p12", certs + "/demo-korvo/distributor.p12",
       std::nullopt, {ca}},
      {"tv-release", certs + "/tv-release/author.p12", certs + "/tv-release/distributor.p12",
       certs + "/tv-release/distributor2.p12", {ca}},
  };
  // The active profile is the first of the two profiles.
  s.active_profile = "demo-korvo";
  s.duids = {"KDV-1A2B3C4D5E6F", "KDV-7A8B9C0D1E2F", "KDV-F0E1D2C3B4A5"};
  return s;
}

}  // namespace sim::demo
