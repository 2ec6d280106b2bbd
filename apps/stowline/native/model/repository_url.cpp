#include "model/repository_url.h"

#include <vector>

#include "korvo/url/url.h"
#include "model/repository_defaults.h"

namespace stowline {
namespace {

// The texts of a pattern list, in its order. (The lists live as long as the program.)
std::vector<std::string_view> texts_of(const std::vector<RepositoryPattern>& list) {
  std::vector<std::string_view> texts;
  for (const RepositoryPattern& pattern : list) texts.push_back(pattern.text);
  return texts;
}

const std::vector<std::string_view>& patterns(bool is_tv) {
  static const std::vector<std::string_view> tv = texts_of(shared_constants().repository_patterns.tv);
  static const std::vector<std::string_view> platform = texts_of(shared_constants().repository_patterns.korvo);
  return is_tv ? tv : platform;
}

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
  if (url_matches_any(url, patterns(is_tv))) return {};

  // Refused in every case from here on; parsing only picks the text that says why.
  auto parsed = korvo::url::parse(url);
  if (!parsed) return korvo::error(std::string(kInvalidUrlFormat) + parsed.error());
  if (parsed->scheme != "http" && parsed->scheme != "https")
    return korvo::error(std::string(kUrlSchemeNotHttp));
  return korvo::error(std::string(kUrlMatchesNoPattern));
}

std::string default_iot_repository_url() { return std::string(builtin_iot_repository_url()); }

}  // namespace stowline
