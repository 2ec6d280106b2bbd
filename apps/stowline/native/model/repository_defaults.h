#pragma once
// The built-in repository URLs: the platform, TV and IoT repositories on the public package
// server, as the front end holds them too (shared_constants.h). All three share one host;
// the repository URL checks match that host name too.

#include <string>

#include "model/shared_constants.h"

namespace stowline {

inline const std::string& builtin_platform_repository_url() { return shared_constants().default_repository_urls.korvo; }
inline const std::string& builtin_tv_repository_url() { return shared_constants().default_repository_urls.tv; }
inline const std::string& builtin_iot_repository_url() { return shared_constants().default_repository_urls.iot; }

}  // namespace stowline
