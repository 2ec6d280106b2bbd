#include "model/repository_url.h"

#include <array>

#include "korvo/url/url.h"
#include "model/repository_defaults.h"

namespace stowline {
namespace {

constexpr std::array<std::string_view, 8> kTvPatterns = {
    "sdk/korvostudio/official",
    STOWLINE_PACKAGE_SERVER_HOST "/sdk/extensions/tv_extensions",
    STOWLINE_PACKAGE_SERVER_HOST "/sdk/extensions/Korvo_IoT_Headed",
    "btv_ext_public",
    "nelv-packages/korvo_studio",
    "packages/korvo_studio",
    "korvo_sdk",
    "zip",
};

constexpr std::array<std::string_view, 5> kPlatformPatterns = {
    "sdk/korvostudio/official", "nelv-packages/korvo_studio", "nelv-packages/korvo_sdk",
    "packages/korvo_studio",    "packages/korvo_sdk",
};

// Byte length of the UTF-8 character that starts the text (1 for a stray byte).
std::size_t first_char_length(std::string_view s) {
  std::size_t n = 1;
  while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80 && n < 4) ++n;
  return n;
}

// "X:\..." or "X:/...", where X may be any one character.
bool is_drive_path(std::string_view url) {
  if (url.size() <= 3) return false;
  std::string_view rest = url.substr(first_char_length(url));
  return rest.size() >= 2 && rest[0] == ':' && (rest[1] == '\\' || rest[1] == '/');
}

bool is_local_tv_source(std::string_view url) {
  return url.starts_with("file://") || url.ends_with(".zip") || url.starts_with('/') ||
         is_drive_path(url);
}

}  // namespace

bool url_matches_any(std::string_view url, std::span<const std::string_view> patterns) {
  for (std::string_view pattern : patterns)
    if (url.find(pattern) != std::string_view::npos) return true;
  return false;
}

korvo::Result<void> validate_repository_url(std::string_view url, bool is_tv) {
  if (is_tv && is_local_tv_source(url)) return {};
  if (is_tv ? url_matches_any(url, kTvPatterns) : url_matches_any(url, kPlatformPatterns)) return {};

  // Refused in every case from here on; parsing only picks the text that says why.
  auto parsed = korvo::url::parse(url);
  if (!parsed) return korvo::error(std::string(kInvalidUrlFormat) + parsed.error());
  if (parsed->scheme != "http" && parsed->scheme != "https")
    return korvo::error(std::string(kUrlSchemeNotHttp));
  return korvo::error(std::string(kUrlMatchesNoPattern));
}

std::string default_iot_repository_url() { return std::string(kBuiltinIotRepositoryUrl); }

}  // namespace stowline
