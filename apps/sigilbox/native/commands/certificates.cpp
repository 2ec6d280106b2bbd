// The fifteen commands that forward one request each to the SDK service.

#include <utility>

#include "commands.h"
#include "commands/service_request.h"

namespace sigilbox {
namespace {

using korvo::net::Method;
using nlohmann::json;

// A GET with no body under the standard time limit; the prefix goes to forward along with the
// request.
CommandTask get_request(std::string_view path, std::string_view prefix) {
  return forward({Method::get, path, std::nullopt, prefix, kServiceRequestLimit});
}

// The limit defaults to kServiceRequestLimit; only the two certificate-generation commands pass
// kGenerationRequestLimit.
CommandTask post(std::string_view path, json body, std::string_view prefix,
                 std::chrono::milliseconds limit = kServiceRequestLimit) {
  return forward({Method::post, path, std::move(body), prefix, limit});
}

// Used by the five commands whose whole body is {"profileName": name}; among them only the path
// and the failure text differ.
CommandTask post_profile_name(std::string_view path, std::string profile_name, std::string_view prefix) {
  return post(path, json{{"profileName", std::move(profile_name)}}, prefix);
}

// An absent value becomes JSON null, not an empty text. generate_korvo_cert, by contrast, sends
// empty texts for its absent fields.
json optional_text(std::optional<std::string> value) {
  return value ? json(std::move(*value)) : json(nullptr);
}

}  // namespace

std::string author_subject(std::string_view name) {
  std::string out = "CN=";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool first = i == 0, last = i + 1 == name.size();
    switch (c) {
      // NUL is written as the three characters \00, and continue skips the append below, so no raw
      // NUL reaches the output.
      case '\0':
        out += "\\00";
        continue;
      // These characters always get a backslash; break then leads to the append of the character
      // itself.
      case ',': case '+': case '"': case '\\': case '<': case '>': case ';':
        out += '\\';
        break;
      case '#':
        // Only a leading # is escaped, so A#B stays as it is.
        if (first) out += '\\';
        break;
      case ' ':
        if (first || last) out += '\\';
        break;
      default:
        break;
    }
    out += c;
  }
  return out;
}

// The two GET commands send no body; every other command posts JSON.
CommandTask get_profiles() { return get_request("/getProfiles", "Failed to fetch profiles: "); }

CommandTask get_duid_list() { return get_request("/getDuidList", "Failed to get DUID list: "); }

CommandTask set_active_profile(std::string profile_name) {
  return post_profile_name("/setActiveProfile", std::move(profile_name), "Failed to set active profile: ");
}

CommandTask get_selected_profile_certificate_infos(std::string profile_name) {
  return post_profile_name("/getSelectedProfileCertificateInfos", std::move(profile_name),
                           "Failed to get certificate infos: ");
}

CommandTask delete_profile(std::string profile_name) {
  return post_profile_name("/deleteCertificateProfile", std::move(profile_name),
                           "Failed to delete profile: ");
}

CommandTask delete_distributor_key1(std::string profile_name) {
  return post_profile_name("/deleteDistributorKey1", std::move(profile_name),
                           "Failed to delete distributor key 1: ");
}

CommandTask delete_distribution_key_file2(std::string profile_name) {
  return post_profile_name("/deleteDistributionKeyFile2", std::move(profile_name),
                           "Failed to delete distribution key file 2: ");
}

// The page's pass goes out under the key password.
CommandTask get_certificate_infos(std::string cert_path, std::string pass) {
  return post("/getCertificateInfos", json{{"certificatePath", std::move(cert_path)}, {"password", std::move(pass)}},
              "Failed to get certificate infos: ");
}

CommandTask validate_distribution_key_file(std::string key_file_path, std::string password) {
  return post("/validateDistributionKeyFile",
              json{{"keyFilePath", std::move(key_file_path)}, {"password", std::move(password)}},
              "Failed to validate distribution key file: ");
}

// Sends the profile name together with the key file path and password, whereas
// validate_distribution_key_file sends only the last two.
CommandTask add_distribution_key_file(std::string profile_name, std::string key_file_path, std::string password) {
  return post("/addDistributionKeyFile",
              json{{"profileName", std::move(profile_name)},
                   {"keyFilePath", std::move(key_file_path)},
                   {"password", std::move(password)}},
              "Failed to add distribution key file: ");
}

CommandTask select_korvo_distributor(std::string profile_name, std::string distributor_version,
                                     std::string distributor_type) {
  return post("/selectKorvoDistributor",
              json{{"profileName", std::move(profile_name)},
                   {"distributorVersion", std::move(distributor_version)},
                   {"distributorType", std::move(distributor_type)}},
              "Failed to select Korvo distributor: ");
}

// An absent korvo_ca is sent as false.
CommandTask import_certificate(std::string profile_name, std::string cert_location, std::string password,
                               std::optional<bool> korvo_ca) {
  return post("/importCertificate",
              json{{"profileName", std::move(profile_name)},
                   {"certLocation", std::move(cert_location)},
                   {"password", std::move(password)},
                   {"korvoCa", korvo_ca.value_or(false)}},
              "Failed to import certificate: ");
}

CommandTask add_profile(std::string profile_name, std::optional<std::vector<std::string>> ca_cert_locations,
                        std::vector<std::string> cert_locations, std::vector<std::string> pwd_locations) {
  // Absent CA locations are sent as a list of two empty texts, not as null or an empty list.
  return post("/addProfile",
              json{{"profileName", std::move(profile_name)},
                   {"caCertLocations", ca_cert_locations.value_or(std::vector<std::string>{"", ""})},
                   {"certLocations", std::move(cert_locations)},
                   {"pwdLocations", std::move(pwd_locations)}},
              "Failed to add profile: ");
}

CommandTask generate_korvo_cert(std::string profile_name, std::string author_name,
                                std::optional<std::string> organization, std::optional<std::string> department,
                                std::optional<std::string> state, std::optional<std::string> city,
                                std::optional<std::string> country, std::string password, std::string version,
                                std::string distributor_type) {
  // profile_name and password are copied, not moved, because each fills two fields. The alias
  // appends _auth (profile dev gives dev_auth), and the password fills both password fields.
  // author_name goes in raw as the common name and escaped in the subject. Absent optional fields
  // become empty texts, and outputDir is always empty.
  json body = {{"profileName", profile_name},
               {"subject", author_subject(author_name)},
               {"issuerName", "Korvo Developer CA"},
               {"outputDir", ""},
               {"authorPassword", password},
               {"confirmAuthorPassword", password},
               {"commonName", author_name},
               {"alias", profile_name + "_auth"},
               {"country", country.value_or("")},
               {"state", state.value_or("")},
               {"city", city.value_or("")},
               {"organization", organization.value_or("")},
               {"organizationalUnit", department.value_or("")},
               {"distributorVersion", std::move(version)},
               {"distributorType", std::move(distributor_type)}};
  // Sent under kGenerationRequestLimit rather than the standard limit.
  return post("/generateKorvoCert", std::move(body), "Failed to generate Korvo certificate: ",
              kGenerationRequestLimit);
}

CommandTask generate_brevane_cert(std::string profile_name, std::optional<std::string> author_name,
                                  std::optional<std::string> organization, std::optional<std::string> department,
                                  std::optional<std::string> state, std::optional<std::string> city,
                                  std::optional<std::string> country, std::optional<std::string> privilege,
                                  std::optional<std::string> password,
                                  std::optional<std::vector<std::string>> duid_list, std::string certificate_type) {
  // Every optional field goes out as null when absent, the DUID list included; only profileName
  // and certificateType are always texts.
  json body = {{"profileName", std::move(profile_name)},
               {"authorName", optional_text(std::move(author_name))},
               {"organization", optional_text(std::move(organization))},
               {"department", optional_text(std::move(department))},
               {"state", optional_text(std::move(state))},
               {"city", optional_text(std::move(city))},
               {"country", optional_text(std::move(country))},
               {"privilege", optional_text(std::move(privilege))},
               {"password", optional_text(std::move(password))},
               {"duidList", duid_list ? json(std::move(*duid_list)) : json(nullptr)},
               {"certificateType", std::move(certificate_type)}};
  return post("/generateBrevaneCert", std::move(body), "Failed to generate Brevane certificate: ",
              kGenerationRequestLimit);
}

}  // namespace sigilbox
