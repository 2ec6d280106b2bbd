#pragma once
// Host parsing: domains (through IDNA), IPv4, IPv6 and opaque hosts.

#include <string>
#include <string_view>

#include "korvo/result.h"
#include "korvo/url/url.h"

namespace korvo::url::detail {

struct Host {
  HostKind kind = HostKind::none;
  std::string serialized;
};

// `special` is false for hosts of non-special schemes, which stay opaque.
korvo::Result<Host> parse_host(std::string_view input, bool special);

// Character classes and percent-encoding shared with the URL state machine.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };
bool in_encode_set(unsigned char c, EncodeSet set);
void percent_encode(std::string& out, unsigned char c, EncodeSet set);
bool is_ascii_alpha(unsigned char c);
bool is_ascii_digit(unsigned char c);
bool is_ascii_hex(unsigned char c);

}  // namespace korvo::url::detail
