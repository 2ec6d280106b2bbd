#pragma once
// The refusal texts of the capability gate and its scopes, as pages see them.

#include <string>
#include <string_view>

namespace host::acl::texts {

inline std::string command_not_allowed(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

inline std::string url_not_allowed_to_open(std::string_view url) {
  return "Not allowed to open url " + std::string(url);
}

inline std::string path_not_allowed(std::string_view path) {
  return "Path not allowed by scope: " + std::string(path);
}

inline std::string url_not_allowed(std::string_view url) {
  return "URL not allowed by scope: " + std::string(url);
}

}  // namespace host::acl::texts
