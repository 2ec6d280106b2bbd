#pragma once
// The built-in repository URLs: the platform, TV and IoT repositories on the public package
// server. All three share one host; the repository URL checks match that host name too.

#include <string_view>

// The public package server's bare host name (no scheme, port or slash).
#define STOWLINE_PACKAGE_SERVER_HOST "packages.korvo.example"

namespace stowline {

inline constexpr std::string_view kPackageServerHost = STOWLINE_PACKAGE_SERVER_HOST;

inline constexpr std::string_view kBuiltinPlatformRepositoryUrl =
    "https://" STOWLINE_PACKAGE_SERVER_HOST "/sdk/korvostudio/official/";
inline constexpr std::string_view kBuiltinTvRepositoryUrl =
    "https://" STOWLINE_PACKAGE_SERVER_HOST "/sdk/extensions/tv_extensions/";
inline constexpr std::string_view kBuiltinIotRepositoryUrl =
    "https://" STOWLINE_PACKAGE_SERVER_HOST "/sdk/extensions/Korvo_IoT_Headed/";

}  // namespace stowline
