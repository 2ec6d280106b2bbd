#pragma once
// URL parsing by the WHATWG URL Standard's basic URL parser.
//
// parse() takes UTF-8 text, optionally with a base URL, and gives the parsed record or one of
// the failure descriptions below. Hosts of special schemes go through IDNA (UTS #46,
// nontransitional); non-special schemes keep opaque hosts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvo/result.h"

namespace korvo::url {

// Failure descriptions, as parse() reports them.
inline constexpr std::string_view kEmptyHost = "empty host";
inline constexpr std::string_view kInvalidDomain = "invalid international domain name";
inline constexpr std::string_view kInvalidPort = "invalid port number";
inline constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
inline constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";
inline constexpr std::string_view kInvalidDomainCharacter = "invalid domain character";
inline constexpr std::string_view kRelativeWithoutBase = "relative URL without a base";
// A relative reference against a base whose path is opaque (such as "mailto:x").
inline constexpr std::string_view kRelativeWithOpaqueBase = "relative URL with a cannot-be-a-base base";
inline constexpr std::string_view kTooLong = "URLs more than 4 GB are not supported";

enum class HostKind { none, empty, domain, ipv4, ipv6, opaque };

struct Url {
  std::string scheme;  // lower case, without ':'
  std::string username;
  std::string password;
  HostKind host_kind = HostKind::none;
  // The serialized host: a domain in ASCII, dotted IPv4, "[...]" IPv6, an opaque host,
  // or empty (file URLs). Empty and meaningless when host_kind is none.
  std::string host;
  // The port written in the URL; never the scheme's default port.
  std::optional<std::uint16_t> port;
  bool opaque_path = false;
  std::vector<std::string> path;  // segments; one element holding the whole path when opaque
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool has_host() const { return host_kind != HostKind::none; }
  bool is_special() const;
  // The written port, else the scheme's default port, else nothing.
  std::optional<std::uint16_t> port_or_default() const;
  // The host as a resolver wants it: IPv6 addresses without their brackets.
  std::string hostname() const;
  std::string pathname() const;
  std::string href() const;
};

// The default port of a special scheme ("http" 80, "https" 443, "ws" 80, "wss" 443, "ftp" 21).
std::optional<std::uint16_t> default_port(std::string_view scheme);

korvo::Result<Url> parse(std::string_view input, const Url* base = nullptr);

// Decodes "%XX" sequences to their bytes; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace korvo::url
