// Certificate profiles, key stores and the device list.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <thread>
#include <variant>

#include "service/demo_internal.h"

namespace sim::demo {
namespace {

using Impl = DemoService::Impl;

// Issuer names written into the key store descriptions the service makes up itself.
const char* const kDeveloperCa = "Korvo Developer CA";
const char* const kDistributorCa = "Korvo Distributor CA";

Profile* find_profile(DemoState& s, const std::string& name) {
  for (Profile& p : s.profiles) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// Each char is passed to tolower as unsigned char, since tolower's behaviour is undefined for
// negative values other than EOF.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The extension is compared in lower case, so "KEY.PFX" counts as a key store and "key.pem" does
// not.
bool looks_like_key_store(const std::string& path) {
  const std::string ext = lower(std::filesystem::path(path).extension().string());
  return ext == ".p12" || ext == ".pfx";
}

std::string certificates_dir(const DemoState& s) { return s.data_dir + "/certificates"; }

// Opens a key store with its password: one the service knows is checked against
// its digest; any other ".p12"/".pfx" file is read as a key store of its own name.
std::optional<Answer> open_key_store(const DemoState& s, const std::string& path,
                                     const std::string& password, json& info) {
  // A known key store only opens with the password whose digest was stored; a wrong one gets 401
  // with errorCode "wrongPassword". On success `info` is filled and nullopt returned; on refusal
  // `info` is left untouched.
  if (auto it = s.key_stores.find(path); it != s.key_stores.end()) {
    if (password_digest(password) != it->second.password_digest) {
      Answer a = refuse(401, "The password of the key store is not correct");
      a.body["errorCode"] = "wrongPassword";
      return a;
    }
    info = it->second.info;
    return std::nullopt;
  }
  // An unknown path is judged by its extension alone; the file itself is never read.
  if (!looks_like_key_store(path)) {
    Answer a = refuse(400, "Not a PKCS #12 key store: " + path);
    a.body["errorCode"] = "unsupportedFormat";
    return a;
  }
  if (password.empty()) {
    Answer a = refuse(401, "The password of the key store is not correct");
    a.body["errorCode"] = "wrongPassword";
    return a;
  }
  // Any non-empty password opens an unknown key store; its common name is the file stem, so
  // "/x/alice.p12" gives "alice".
  info = {{"commonName", std::filesystem::path(path).stem().string()},
          {"issuer", kDeveloperCa},
          {"country", ""},
          {"state", ""},
          {"city", ""},
          {"organization", ""},
          {"organizationalUnit", ""},
          {"validTo", "2031-12-31T23:59:59Z"},
          {"keyFileLocation", path}};
  return std::nullopt;
}

// A certificate description as the service hands it out: besides the subject, who
// verified it, its department and its expiry date (the date part of `validTo`).
json for_display(json info) {
  // Members that are missing or not text become "".
  const auto text = [&](const char* key) { return text_of(info, key).value_or(""); };
  info["verifiedBy"] = text("issuer");
  info["department"] = text("organizationalUnit");
  // "2031-12-31T23:59:59Z" gives "2031-12-31"; an empty validTo gives "".
  info["expiresOn"] = text("validTo").substr(0, 10);
  return info;
}

// The certificate description of a key store path, as far as the service knows it.
json describe(const DemoState& s, const std::string& path) {
  if (auto it = s.key_stores.find(path); it != s.key_stores.end()) return for_display(it->second.info);
  // An unknown path gets a minimal description with no validTo, so its expiresOn is "".
  return for_display({{"commonName", std::filesystem::path(path).stem().string()},
                      {"issuer", kDeveloperCa},
                      {"keyFileLocation", path}});
}

std::optional<std::string> profile_name(const Call& call) { return text_of(call.body, "profileName"); }

Answer missing(const char* what) { return refuse(400, std::string("`") + what + "` is required"); }

// With no profile left, profiles.xml holds no profile element, which the service reads
// as a broken file.
Answer get_profiles(Impl& impl, const Call&) {
  // The lock is held while the profile list is read and copied into the answer.
  std::lock_guard lock(impl.mu);
  if (impl.state.profiles.empty()) return refuse(500, "Invalid profiles.xml structure");
  json profiles = json::array();
  for (const Profile& p : impl.state.profiles) {
    json entry = {{"name", p.name},
                  {"authorCertificate", p.author},
                  {"distributorCertificate", p.distributor}};
    // distributorCertificate2 only appears when the profile has a second key.
    if (p.distributor2) entry["distributorCertificate2"] = *p.distributor2;
    profiles.push_back(std::move(entry));
  }
  return success("Profiles loaded",
                 {{"data", {{"profiles", profiles}, {"activeProfile", impl.state.active_profile}}}});
}

Answer get_duid_list(Impl& impl, const Call&) {
  std::lock_guard lock(impl.mu);
  return success("Device list loaded", {{"duidList", impl.state.duids}});
}

// Runs `act` on the profile that the body names, under the state lock.
template <typename Act>
Answer on_profile(Impl& impl, const Call& call, Act act) {
  // The name is checked before locking, so a missing name gets 400 without taking the lock. An
  // unknown name gets 404.
  const auto name = profile_name(call);
  if (!name) return missing("profileName");
  std::lock_guard lock(impl.mu);
  Profile* p = find_profile(impl.state, *name);
  if (!p) return refuse(404, "Profile not found: " + *name);
  // `act` runs with the lock still held, which keeps the Profile reference valid while it is in
  // use.
  return act(*p, impl.state);
}

Answer set_active(Impl& impl, const Call& call) {
  return on_profile(impl, call, [](Profile& p, DemoState& s) {
    s.active_profile = p.name;
    return success("Profile " + p.name + " is now active");
  });
}

Answer profile_infos(Impl& impl, const Call& call) {
  return on_profile(impl, call, [](Profile& p, DemoState& s) {
    json extra = {{"profileName", p.name},
                  {"authorCertInfo", describe(s, p.author)},
                  {"distributorCertInfo", describe(s, p.distributor)}};
    if (p.distributor2) extra["distributorKey2CertInfo"] = describe(s, *p.distributor2);
    return success("Certificate details loaded", std::move(extra));
  });
}

// The first remaining profile becomes active when the active one goes.
Answer delete_profile(Impl& impl, const Call& call) {
  return on_profile(impl, call, [](Profile& p, DemoState& s) {
    // The name is copied first: erase_if destroys the Profile that `p` refers to.
    const std::string name = p.name;
    std::erase_if(s.profiles, [&](const Profile& x) { return x.name == name; });
    const bool was_active = s.active_profile == name;
    // With profiles [A, B, C] and B active, deleting B makes A active; deleting the only profile
    // leaves the active name "".
    if (was_active) s.active_profile = s.profiles.empty() ? "" : s.profiles.front().name;
    return success("Profile " + name + " deleted",
                   {{"wasActive", was_active},
                    {"newActiveProfile", was_active ? s.active_profile : ""}});
  });
}

// The second distribution key takes the place of the first.
Answer delete_distributor_key1(Impl& impl, const Call& call) {
  return on_profile(impl, call, [](Profile& p, DemoState&) {
    // Without a second key this answers 409. Otherwise, with distributor = k1 and distributor2 =
    // k2, the profile ends with distributor = k2 and no second key.
    if (!p.distributor2) return refuse(409, "Distributor key 2 does not exist");
    p.distributor = *p.distributor2;
    p.distributor2.reset();
    return success("Distributor key 1 deleted");
  });
}

Answer delete_distribution_key2(Impl& impl, const Call& call) {
  return on_profile(impl, call, [](Profile& p, DemoState&) {
    if (!p.distributor2) return refuse(409, "Distributor key 2 does not exist");
    p.distributor2.reset();
    return success("Distribution key file 2 deleted");
  });
}

// Opens the key store that the body names by `path_key` with the body's password.
std::variant<json, Answer> open_from_body(Impl& impl, const Call& call, const char* path_key) {
  // A missing path member gets 400; a missing password counts as "", which open_key_store refuses
  // for unknown stores and checks by digest for known ones.
  const auto path = text_of(call.body, path_key);
  if (!path) return missing(path_key);
  const std::string password = text_of(call.body, "password").value_or("");
  std::lock_guard lock(impl.mu);
  json info;
  // open_key_store reports a refusal as an Answer and success as nullopt with `info` filled; the
  // variant carries either one back.
  if (auto refused = open_key_store(impl.state, *path, password, info)) return *refused;
  return info;
}

Answer certificate_infos(Impl& impl, const Call& call) {
  auto opened = open_from_body(impl, call, "certificatePath");
  if (auto* refused = std::get_if<Answer>(&opened)) return *refused;
  return success("Certificate read", {{"certInfo", for_display(std::get<json>(opened))}});
}

Answer validate_key_file(Impl& impl, const Call& call) {
  auto opened = open_from_body(impl, call, "keyFilePath");
  if (auto* refused = std::get_if<Answer>(&opened)) return *refused;
  // The opened description is only used to check the file and password, so it is discarded.
  return success("The key file and its password are valid");
}

Answer add_key_file(Impl& impl, const Call& call) {
  // The path is checked before the profile is looked up, so a request missing keyFilePath gets 400
  // even for an unknown profile.
  const auto path = text_of(call.body, "keyFilePath");
  if (!path) return missing("keyFilePath");
  const std::string password = text_of(call.body, "password").value_or("");
  return on_profile(impl, call, [&](Profile& p, DemoState& s) {
    json info;
    if (auto refused = open_key_store(s, *path, password, info)) return *refused;
    // A store is registered only when new, so a known store keeps its first password digest; the
    // profile's second key is replaced even if it already had one.
    if (!s.key_stores.count(*path)) s.key_stores[*path] = KeyStore{info, password_digest(password)};
    p.distributor2 = *path;
    return success("Distribution key file added", {{"certificateInfo", for_display(info)}});
  });
}

// Where a created key store and its password file go.
struct Made {
  std::string certificate;
  std::string password_file;
};
// With data_dir "/d", profile "P" and stem "author" this gives "/d/certificates/P/author.p12" and
// "/d/certificates/P/author.pwd"; the profile name is inserted as it is.
Made made_paths(const DemoState& s, const std::string& profile, const std::string& stem) {
  const std::string dir = certificates_dir(s) + "/" + profile + "/";
  return {dir + stem + ".p12", dir + stem + ".pwd"};
}

json locations(const Made& m, const std::string& ca) {
  return {{"caCertificatelocation", ca},
          {"certificateLocation", m.certificate},
          {"pwdLocation", m.password_file}};
}

std::string ca_path(const DemoState& s, const std::string& file) {
  return certificates_dir(s) + "/ca/" + file;
}

Answer select_distributor(Impl& impl, const Call& call) {
  const auto name = profile_name(call);
  const auto version = text_of(call.body, "distributorVersion");
  const auto type = text_of(call.body, "distributorType");
  if (!name || name->empty()) return missing("profileName");
  if (!version || version->empty()) return missing("distributorVersion");
  if (!type || type->empty()) return missing("distributorType");
  std::lock_guard lock(impl.mu);
  DemoState& s = impl.state;
  // The type is lowercased in the file name but kept as given in the common name: type "TV" with
  // version "1.0" gives a file name ending in "-tv-1.0.p12".
  const std::string path = ca_path(s, "korvo-distributor-" + lower(*type) + "-" + *version + ".p12");
  // This overwrites any earlier entry for the same path, and it stores the digest of an empty
  // password, so opening the store later needs the password "".
  s.key_stores[path] = KeyStore{{{"commonName", "Korvo " + *type + " Distributor " + *version},
                                 {"issuer", kDistributorCa},
                                 {"organization", "Korvo"},
                                 {"organizationalUnit", *type},
                                 {"validTo", "2030-12-31T23:59:59Z"},
                                 {"keyFileLocation", path}},
                                password_digest("")};
  // Every selected distributor shares one password file path.
  const Made m{path, ca_path(s, "korvo-distributor.pwd")};
  return success("Korvo distributor " + *type + " " + *version + " selected",
                 locations(m, ca_path(s, "korvo-distributor-ca.cer")));
}

Answer import_certificate(Impl& impl, const Call& call) {
  const auto name = profile_name(call);
  const auto location = text_of(call.body, "certLocation");
  if (!name || name->empty()) return missing("profileName");
  if (!location) return missing("certLocation");
  const std::string password = text_of(call.body, "password").value_or("");
  const auto korvo_ca_member = call.body.find("korvoCa");
  // Only a boolean true turns on the CA location; a missing member counts as false.
  const bool korvo_ca = korvo_ca_member != call.body.end() && *korvo_ca_member == true;
  std::lock_guard lock(impl.mu);
  DemoState& s = impl.state;
  json info;
  // The key store must open before anything is registered, so a refused import changes nothing.
  if (auto refused = open_key_store(s, *location, password, info)) return *refused;
  if (!s.key_stores.count(*location)) {
    s.key_stores[*location] = KeyStore{info, password_digest(password)};
  }
  // The certificate stays where it was imported from; only the password file path is placed under
  // the profile's directory, named after the certificate's stem.
  const Made m{*location, made_paths(s, *name, std::filesystem::path(*location).stem().string())
                              .password_file};
  return success("Certificate imported",
                 locations(m, korvo_ca ? ca_path(s, "korvo-developer-ca.cer") : ""));
}

// The subject parts that both generators take.
json subject_info(const json& body, const std::string& common_name, const char* unit_key) {
  // Missing subject members become ""; validTo is fixed. The two generators differ only in which
  // body member holds the unit: "organizationalUnit" or "department".
  return {{"commonName", common_name},
          {"country", text_of(body, "country").value_or("")},
          {"state", text_of(body, "state").value_or("")},
          {"city", text_of(body, "city").value_or("")},
          {"organization", text_of(body, "organization").value_or("")},
          {"organizationalUnit", text_of(body, unit_key).value_or("")},
          {"validTo", "2036-12-31T23:59:59Z"}};
}

// A generation may wait for a person in a browser: the answer comes after the delay.
void generation_pause(const Impl& impl) {
  // The pause comes before validation and before the lock, so an invalid request waits the delay
  // too, and no lock is held while sleeping.
  if (impl.options.generation_delay.count() > 0) std::this_thread::sleep_for(impl.options.generation_delay);
}

Answer generate_korvo(Impl& impl, const Call& call) {
  generation_pause(impl);
  const auto name = profile_name(call);
  const auto common_name = text_of(call.body, "commonName");
  const auto password = text_of(call.body, "authorPassword");
  if (!name || name->empty()) return missing("profileName");
  if (!common_name || common_name->empty()) return missing("commonName");
  if (!password || password->empty()) return missing("authorPassword");
  // Comparing the optionals means a missing confirmation also counts as differing.
  if (text_of(call.body, "confirmAuthorPassword") != password) {
    return refuse(400, "The author password and its confirmation differ");
  }
  std::lock_guard lock(impl.mu);
  DemoState& s = impl.state;
  // The fixed stem "author" means a second generation for the same profile overwrites the first
  // key store entry.
  const Made m = made_paths(s, *name, "author");
  json info = subject_info(call.body, *common_name, "organizationalUnit");
  info["issuer"] = text_of(call.body, "issuerName").value_or(kDeveloperCa);
  info["keyFileLocation"] = m.certificate;
  s.key_stores[m.certificate] = KeyStore{std::move(info), password_digest(*password)};
  return success("Author certificate created",
                 locations(m, ca_path(s, "korvo-developer-ca.cer")));
}

Answer generate_brevane(Impl& impl, const Call& call) {
  generation_pause(impl);
  const auto name = profile_name(call);
  const auto type = text_of(call.body, "certificateType");
  const auto password = text_of(call.body, "password");
  if (!name || name->empty()) return missing("profileName");
  if (!type) return missing("certificateType");
  // The type must be exactly "author" or "distributor", case included; anything else gets 400.
  if (*type != "author" && *type != "distributor") {
    return refuse(400, "Unknown certificate type: " + *type);
  }
  if (!password || password->empty()) return missing("password");
  const bool author = *type == "author";
  const auto author_name = text_of(call.body, "authorName");
  // authorName is only required for an author certificate.
  if (author && (!author_name || author_name->empty())) return missing("authorName");
  std::lock_guard lock(impl.mu);
  DemoState& s = impl.state;
  const Made m = made_paths(s, *name, author ? "brevane-author" : "brevane-distributor");
  // A distributor's subject is just a common name built from the profile name, so profile "P"
  // gives "P distributor".
  json info = author ? subject_info(call.body, *author_name, "department")
                     : json{{"commonName", *name + " distributor"},
                            {"validTo", "2036-12-31T23:59:59Z"}};
  info["issuer"] = author ? "Brevane Author CA" : "Brevane Distributor CA";
  info["keyFileLocation"] = m.certificate;
  if (!author) {
    const auto list = call.body.find("duidList");
    // A duidList that is missing or not an array is stored as an empty array.
    info["duidList"] = list != call.body.end() && list->is_array() ? *list : json::array();
    info["privilege"] = text_of(call.body, "privilege").value_or("public");
  }
  s.key_stores[m.certificate] = KeyStore{std::move(info), password_digest(*password)};
  return success(author ? "Brevane author certificate created"
                        : "Brevane distributor certificate created",
                 {{"certificateLocation", m.certificate}, {"pwdLocation", m.password_file}});
}

// Returns nullopt when the member is missing, is not an array, or holds any non-text element; an
// empty array gives an empty list.
std::optional<std::vector<std::string>> text_list(const json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const json& v : *it) {
    if (!v.is_string()) return std::nullopt;
    out.push_back(v.get<std::string>());
  }
  return out;
}

// A profile holds the author key store first and the distributor key store second.
Answer add_profile(Impl& impl, const Call& call) {
  const auto name = profile_name(call);
  if (!name || name->empty()) return missing("profileName");
  const auto certs = text_list(call.body, "certLocations");
  // Only the first two entries are used (author, then distributor); any further ones are ignored.
  if (!certs || certs->size() < 2) {
    return refuse(400, "`certLocations` must name the author and the distributor key stores");
  }
  // pwdLocations is only checked for being a list of texts; it is not stored.
  if (!text_list(call.body, "pwdLocations")) return missing("pwdLocations");
  std::vector<std::string> ca = text_list(call.body, "caCertLocations").value_or(
      std::vector<std::string>{});
  // Empty CA locations are dropped, as importCertificate answers "" when no CA applies.
  std::erase(ca, "");
  std::lock_guard lock(impl.mu);
  DemoState& s = impl.state;
  // The duplicate check runs under the same lock as the insertion, so two concurrent adds of one
  // name cannot both succeed.
  if (find_profile(s, *name)) return refuse(409, "A profile named " + *name + " already exists");
  // A new profile starts without a second distributor key.
  s.profiles.push_back({*name, (*certs)[0], (*certs)[1], std::nullopt, ca});
  // The first profile added while none is active becomes the active one.
  if (s.active_profile.empty()) s.active_profile = *name;
  return success("Profile " + *name + " added");
}

// Every certificate request needs the SDK data path.
template <Handler H>
Answer configured(Impl& impl, const Call& call) {
  // Every route in the table is wrapped in this check, so while the data path is unconfigured each
  // answers 500 before any of its own checks, including the generators' delay.
  if (!impl.options.data_path_configured) return refuse(500, "Korvo SDK data path is not configured");
  return H(impl, call);
}

}  // namespace

const std::vector<Route>& certificate_routes() {
  // A function-local static is built once, on the first call, and C++ makes that initialisation
  // thread-safe. Each entry pairs a method and a name with its wrapped handler.
  static const std::vector<Route> routes = {
      {"GET", {"getProfiles"}, configured<get_profiles>},
      {"GET", {"getDuidList"}, configured<get_duid_list>},
      {"POST", {"setActiveProfile"}, configured<set_active>},
      {"POST", {"getSelectedProfileCertificateInfos"}, configured<profile_infos>},
      {"POST", {"deleteCertificateProfile"}, configured<delete_profile>},
      {"POST", {"deleteDistributorKey1"}, configured<delete_distributor_key1>},
      {"POST", {"deleteDistributionKeyFile2"}, configured<delete_distribution_key2>},
      {"POST", {"getCertificateInfos"}, configured<certificate_infos>},
      {"POST", {"validateDistributionKeyFile"}, configured<validate_key_file>},
      {"POST", {"addDistributionKeyFile"}, configured<add_key_file>},
      {"POST", {"selectKorvoDistributor"}, configured<select_distributor>},
      {"POST", {"importCertificate"}, configured<import_certificate>},
      {"POST", {"addProfile"}, configured<add_profile>},
      {"POST", {"generateKorvoCert"}, configured<generate_korvo>},
      {"POST", {"generateBrevaneCert"}, configured<generate_brevane>},
  };
  return routes;
}

}  // namespace sim::demo
