#pragma once
// Checks of new repository URLs before they are saved in the SDK service. They do no I/O.

#include <span>
#include <string>
#include <string_view>

#include "korvo/result.h"

namespace stowline {

inline constexpr std::string_view kInvalidUrlFormat = "Invalid URL format: ";
inline constexpr std::string_view kUrlSchemeNotHttp = "URL must use http or https scheme";
inline constexpr std::string_view kUrlMatchesNoPattern =
    "URL does not match any valid repository URL patterns. Please use an official Korvo SDK URL, "
    "internal Brevane repository URL, or package server URL.";

// Accepts a local TV source (TV only) or a URL that holds one of the known repository path
// patterns; refuses everything else with a text that says what is wrong with it. The URL is
// examined exactly as given: not trimmed, case kept.
korvo::Result<void> validate_repository_url(std::string_view url, bool is_tv);

// True when `url` contains one of `patterns` as a run of bytes (case-sensitive).
bool url_matches_any(std::string_view url, std::span<const std::string_view> patterns);

// The built-in IoT repository URL.
std::string default_iot_repository_url();

}  // namespace stowline
