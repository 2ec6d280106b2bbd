#pragma once
// The bodies of sigilbox's 20 IPC commands, as the dispatcher (dispatcher.cpp) calls
// them: it reads the page's arguments in the order of the parameters below and hands
// them over typed; host::AppHandle and WebSocketManager parameters are supplied by the
// host, never by the page. Every body is a task on the host's runtime.
//
// Fifteen bodies forward one request to the SDK service (commands/service_request.h)
// and answer with the service's JSON reply exactly as it came; read_duid_list_file
// answers with a file's DUIDs; retry_connection is in event_connection.h; the window
// commands are in windows.h.

#include <optional>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/runtime.h"
#include "korvo/result.h"

namespace sigilbox {

// A JSON text sent to the page as it stands.
using CommandResult = korvo::Result<host::RawJson>;
using CommandTask = host::Task<CommandResult>;

CommandTask get_profiles();
CommandTask get_duid_list();
CommandTask set_active_profile(std::string profile_name);
CommandTask get_selected_profile_certificate_infos(std::string profile_name);
CommandTask delete_profile(std::string profile_name);
CommandTask delete_distributor_key1(std::string profile_name);
CommandTask delete_distribution_key_file2(std::string profile_name);
CommandTask get_certificate_infos(std::string cert_path, std::string pass);
CommandTask validate_distribution_key_file(std::string key_file_path, std::string password);
CommandTask add_distribution_key_file(std::string profile_name, std::string key_file_path, std::string password);
CommandTask select_korvo_distributor(std::string profile_name, std::string distributor_version,
                                     std::string distributor_type);
CommandTask import_certificate(std::string profile_name, std::string cert_location, std::string password,
                               std::optional<bool> korvo_ca);
CommandTask add_profile(std::string profile_name, std::optional<std::vector<std::string>> ca_cert_locations,
                        std::vector<std::string> cert_locations, std::vector<std::string> pwd_locations);
CommandTask generate_korvo_cert(std::string profile_name, std::string author_name,
                                std::optional<std::string> organization, std::optional<std::string> department,
                                std::optional<std::string> state, std::optional<std::string> city,
                                std::optional<std::string> country, std::string password, std::string version,
                                std::string distributor_type);
CommandTask generate_brevane_cert(std::string profile_name, std::optional<std::string> author_name,
                                  std::optional<std::string> organization, std::optional<std::string> department,
                                  std::optional<std::string> state, std::optional<std::string> city,
                                  std::optional<std::string> country, std::optional<std::string> privilege,
                                  std::optional<std::string> password,
                                  std::optional<std::vector<std::string>> duid_list, std::string certificate_type);

// The DUIDs of the list file at `path`, as a JSON list of texts; refused unless an
// open dialog handed `path` back (host/plugins/chosen_files.h). Texts in model/duid_list.h.
CommandTask read_duid_list_file(std::string path);

// "CN=" and the name as an RFC 4514 attribute value: ", + \" \\ < > ;" escaped with a
// backslash, as are a leading "#" or blank and a trailing blank; NUL as "\00".
std::string author_subject(std::string_view author_name);

}  // namespace sigilbox
