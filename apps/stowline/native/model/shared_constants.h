#pragma once
// The values that stowline's native side and its web front end both hold, from one
// source: apps/stowline/config/constants.json, compiled in by the build and imported
// by the front end (ui/src/lib/settings.ts), so that the two sides cannot disagree.

#include <cstdint>
#include <string>
#include <vector>

#include "korvo/json/codec.h"

namespace stowline {

// One text that classifies a repository URL containing it, and the kind it gives
// ("OFFICIAL", "PACKAGE_SERVER", "INTERNAL", "LOCAL"); written as a pair [text, kind].
struct RepositoryPattern {
  std::string text;
  std::string kind;
  static constexpr auto json_record() {
    using R = RepositoryPattern;
    return korvo::json::record("RepositoryPattern", korvo::json::field("text", &R::text),
                               korvo::json::field("kind", &R::kind));
  }
};

struct RepositoryUrls {
  std::string korvo, tv, iot;
  static constexpr auto json_record() {
    using R = RepositoryUrls;
    using korvo::json::field;
    return korvo::json::record("RepositoryUrls", field("korvo", &R::korvo), field("tv", &R::tv),
                               field("iot", &R::iot));
  }
};

// The ordered pattern lists of the platform ("korvo") and the TV repository.
struct RepositoryPatterns {
  std::vector<RepositoryPattern> korvo, tv;
  static constexpr auto json_record() {
    using R = RepositoryPatterns;
    using korvo::json::field;
    return korvo::json::record("RepositoryPatterns", field("korvo", &R::korvo), field("tv", &R::tv));
  }
};

// The members of constants.json that the native side reads.
struct SharedConstants {
  std::string public_package_server_host;
  RepositoryUrls default_repository_urls;
  RepositoryPatterns repository_patterns;
  std::uint16_t service_fallback_port = 0;  // the port the page may reach the service at
  static constexpr auto json_record() {
    using R = SharedConstants;
    using korvo::json::field;
    return korvo::json::record("SharedConstants", field("publicPackageServerHost", &R::public_package_server_host),
                               field("defaultRepositoryUrls", &R::default_repository_urls),
                               field("repositoryPatterns", &R::repository_patterns),
                               field("serviceFallbackPort", &R::service_fallback_port));
  }
};

// Read from the compiled-in text at the first call.
const SharedConstants& shared_constants();

}  // namespace stowline
