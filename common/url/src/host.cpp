// Host parsing. Domains of special URLs are percent-decoded, mapped to ASCII by UTS #46
// (through ICU) and then checked for forbidden characters; a domain whose last label is a
// number is an IPv4 address.

#include "host.h"

#include "korvo/url/url.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

namespace korvo::url::detail {
namespace {

// Wraps one of the fixed failure descriptions into the error type that every parser here returns.
korvo::Error fail(std::string_view description) { return korvo::error(std::string(description)); }

bool is_c0_control(unsigned char c) { return c <= 0x1F; }

// '%' is not in this set, so opaque hosts may keep percent-escapes, which only domains refuse.
bool is_forbidden_host_char(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Domain checks run after percent-decoding and mapping, so a '%' here is a literal one that
// survived decoding. For example, host "a%2525" decodes to "a%25" and fails here.
bool is_forbidden_domain_char(unsigned char c) {
  return is_forbidden_host_char(c) || is_c0_control(c) || c == '%' || c == 0x7F;
}

// Only called on bytes that already passed is_ascii_hex, so any byte that is not a digit or a-f is
// taken as A-F.
int hex_value(unsigned char c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    char32_t cp;
    if (c < 0x80) { ++i; continue; }
    // Lead bytes C0 and C1 can only start overlong two-byte forms, and F5 or above would pass
    // U+10FFFF, so all of them fall to the final else.
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
    else return false;
    // A multi-byte sequence cut off by the end of the text is refused.
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong three- and four-byte forms and UTF-16 surrogates. For example, E0 80 80
    // decodes to 0, which is below 0x800, so it fails.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

bool starts_with_ace_prefix(std::string_view label) {
  // OR-ing with 0x20 folds 'X' and 'N' to lower case, so "XN--" and "xn--" both match; the hyphens
  // must match exactly.
  return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

void ascii_lower(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
}

// UTS #46 as the URL Standard runs it: nontransitional, CheckBidi and CheckJoiners on,
// UseSTD3ASCIIRules off. ICU has no switch for CheckHyphens or VerifyDnsLength, so the
// errors only those two would report are left out when the result is judged.
const UIDNA* uts46() {
  // Built once as a function-local static, so the first call creates it and the rest share it. If
  // ICU fails, it stays null and every domain needing UTS #46 then fails as kInvalidDomain.
  static const UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    return U_SUCCESS(status) ? made : nullptr;
  }();
  return idna;
}

// Empty labels and the two length errors come from VerifyDnsLength, and the hyphen errors from
// CheckHyphens. Any other error bit still fails the domain.
constexpr std::uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                             UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                             UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

korvo::Result<std::string> uts46_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  // The cap keeps the input length, and the buffer of that length plus 64, inside the int32_t
  // lengths that the ICU call takes.
  if (!idna || domain.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4))
    return fail(kInvalidDomain);
  std::string out(domain.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()),
                                                  out.data(), static_cast<std::int32_t>(out.size()), &info, &status);
    // On overflow ICU returns the length it needs. The buffer grows to that size and the call runs
    // once more; a second overflow ends the loop and the domain fails.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(n));
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return fail(kInvalidDomain);
    // Shrinks the buffer from its spare capacity down to the bytes ICU actually wrote.
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  return fail(kInvalidDomain);
}

// Domain to ASCII. An ASCII domain with no "xn--" label only needs lower-casing; any other
// goes through UTS #46 whole, so that the bidi rule sees every label of the name.
korvo::Result<std::string> domain_to_ascii(std::string_view domain) {
  bool plain = is_ascii(domain);
  // The loop scans each dot-separated label, including a trailing empty one: "a.b." gives "a",
  // "b", then "". It stops early once a label starting "xn--" is found.
  for (std::size_t start = 0; plain && start <= domain.size();) {
    std::size_t dot = std::min(domain.find('.', start), domain.size());
    plain = !starts_with_ace_prefix(domain.substr(start, dot - start));
    start = dot + 1;
  }
  std::string out;
  if (plain) {
    out = std::string(domain);
    ascii_lower(out);
  } else {
    // ASCII characters that a host may not hold pass UTS #46 unchanged (STD3 rules are
    // off); refused here so that they keep their own failure.
    for (unsigned char c : domain)
      if (c < 0x80 && is_forbidden_domain_char(c)) return fail(kInvalidDomainCharacter);
    auto mapped = uts46_to_ascii(domain);
    if (!mapped) return mapped;
    out = std::move(*mapped);
  }
  // A domain that lowercases or maps to nothing is refused, so an empty string never becomes a
  // domain host.
  if (out.empty()) return fail(kInvalidDomain);
  return out;
}

// An IPv4 number: decimal, "0x" hexadecimal or "0" octal. Values above 2^32 saturate; the
// caller refuses them all the same.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view in) {
  if (in.empty()) return std::nullopt;
  int radix = 10;
  // "0x" or "0X" selects hexadecimal, and any other leading '0' with more after it selects octal.
  // A lone "0" stays decimal, and "0x" alone parses as 0.
  if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
    in.remove_prefix(2);
    radix = 16;
  } else if (in.size() >= 2 && in[0] == '0') {
    in.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  // 2^40 is far above the largest value parse_ipv4 accepts (2^32 - 1), so capping at it keeps the
  // multiplication from overflowing without changing any outcome.
  constexpr std::uint64_t kCap = std::uint64_t{1} << 40;
  for (unsigned char c : in) {
    int d;
    if (radix == 16 && is_ascii_hex(c)) d = hex_value(c);
    else if (radix == 10 && is_ascii_digit(c)) d = c - '0';
    else if (radix == 8 && c >= '0' && c <= '7') d = c - '0';
    else return std::nullopt;
    value = value * radix + d;
    if (value > kCap) value = kCap;
  }
  return value;
}

// Always returns at least one part: "" gives [""] and "a..b" gives ["a", "", "b"], so callers may
// call back() safely.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '.') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool ends_in_a_number(std::string_view domain) {
  auto parts = split_dots(domain);
  // One trailing dot is ignored ("1.2.3.4." counts), but a domain that is only "" is never a
  // number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty()) {
    bool digits = true;
    for (unsigned char c : last) digits = digits && is_ascii_digit(c);
    if (digits) return true;
  }
  // A last label of "0x" plus hex digits also counts, so "foo.0x1f" leads to IPv4 parsing and then
  // fails there. So does "foo.09", which is all digits but not valid octal.
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         parse_ipv4_number(last).has_value();
}

korvo::Result<std::uint32_t> parse_ipv4(std::string_view in) {
  auto parts = split_dots(in);
  // Only one trailing empty part is dropped, so "1.2.3.4.." still fails as five parts.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail(kInvalidIpv4);
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return fail(kInvalidIpv4);
    numbers.push_back(*n);
  }
  // Every part except the last must fit in one byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return fail(kInvalidIpv4);
  // The last part fills all the bytes left over. With two parts it must be below 2^24; for
  // "0x7f.1" the numbers are 127 and 1.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return fail(kInvalidIpv4);
  std::uint64_t ipv4 = numbers.back();
  // Earlier parts go into the high bytes in order: 1 + (127 << 24) gives 127.0.0.1.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

std::string serialize_ipv4(std::uint32_t a) {
  return std::to_string(a >> 24) + '.' + std::to_string((a >> 16) & 0xFF) + '.' +
         std::to_string((a >> 8) & 0xFF) + '.' + std::to_string(a & 0xFF);
}

// Parses the text inside the brackets into eight 16-bit pieces. compress records the piece index
// where "::" stood, and the pieces written after it are moved to the end once the input is
// consumed.
korvo::Result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };

  // A leading colon must be "::". It takes both characters and marks compression at piece 1 after
  // the increment, which the move-to-end step below relies on.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail(kInvalidIpv6);
    p += 2;
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return fail(kInvalidIpv6);
    if (at(p) == ':') {
      // A second "::" is refused.
      if (compress) return fail(kInvalidIpv6);
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    // Reads at most four hex digits, so "12345" leaves '5' unconsumed and the next checks reject
    // it.
    while (length < 4 && at(p) != -1 && is_ascii_hex(at(p))) {
      value = value * 16 + hex_value(at(p));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return fail(kInvalidIpv6);
      p -= length;
      // An embedded IPv4 address needs two free pieces, so it may start no later than piece 6.
      if (piece > 6) return fail(kInvalidIpv6);
      int numbers_seen = 0;
      while (at(p) != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) ++p;
          else return fail(kInvalidIpv6);
        }
        if (at(p) == -1 || !is_ascii_digit(at(p))) return fail(kInvalidIpv6);
        while (at(p) != -1 && is_ascii_digit(at(p))) {
          unsigned number = at(p) - '0';
          if (!ipv4_piece) ipv4_piece = number;
          else if (*ipv4_piece == 0) return fail(kInvalidIpv6);
          else ipv4_piece = *ipv4_piece * 10 + number;
          if (*ipv4_piece > 255) return fail(kInvalidIpv6);
          ++p;
        }
        // Two dotted numbers fill one piece, high byte first: "1.2" gives 0x0102.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail(kInvalidIpv6);
      break;
    } else if (at(p) == ':') {
      ++p;
      // A single colon at the very end, as in "1:", is refused.
      if (at(p) == -1) return fail(kInvalidIpv6);
    } else if (at(p) != -1) {
      return fail(kInvalidIpv6);
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces written after the compression point to the end. For "1::2", piece is 2 and
    // compress is 1, so one swap puts 2 into slot 7, giving 1:0:0:0:0:0:0:2.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail(kInvalidIpv6);
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& a) {
  // The first longest run of two or more zero pieces is written as "::".
  std::size_t best_start = 8, best_len = 1;
  for (std::size_t i = 0; i < 8;) {
    if (a[i] != 0) { ++i; continue; }
    std::size_t j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > best_len) { best_start = i; best_len = j - i; }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    // Skips the rest of the compressed zero run; the next non-zero piece resets the flag.
    if (ignore0 && a[i] == 0) continue;
    ignore0 = false;
    if (i == best_start) {
      // Only ":" is needed after an earlier piece, because that piece already ended with ':'.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    unsigned v = a[i];
    // Writes lower-case hex without leading zeros; the do-loop still writes "0" for a zero piece
    // outside the run.
    do {
      piece.insert(piece.begin(), kHex[v & 0xF]);
      v >>= 4;
    } while (v);
    out += piece;
    if (i != 7) out += ':';
  }
  return out + "]";
}

korvo::Result<Host> parse_opaque_host(std::string_view in) {
  for (unsigned char c : in)
    if (is_forbidden_host_char(c)) return fail(kInvalidDomainCharacter);
  Host host{HostKind::opaque, {}};
  // Opaque hosts keep case and printable ASCII; only C0 controls and bytes of 0x7F or above are
  // encoded.
  for (unsigned char c : in) percent_encode(host.serialized, c, EncodeSet::c0_control);
  return host;
}

}  // namespace

bool is_ascii_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(unsigned char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Each set contains every C0 control and every byte of 0x7F or above, so non-ASCII UTF-8 bytes are
// always encoded. The fallthroughs nest the sets: userinfo contains path, which contains query.
bool in_encode_set(unsigned char c, EncodeSet set) {
  if (c <= 0x1F || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::userinfo:
      // For example, ' ' in userinfo passes these checks and the path checks, and is caught by the
      // query test at the end.
      if (c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|')
        return true;
      [[fallthrough]];
    case EncodeSet::path:
      if (c == '?' || c == '^' || c == '`' || c == '{' || c == '}') return true;
      [[fallthrough]];
    case EncodeSet::query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::special_query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
  }
  return false;
}

void percent_encode(std::string& out, unsigned char c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out += static_cast<char>(c);
    return;
  }
  // Escapes use upper-case hex; 0xE9 becomes "%E9".
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

// Tries the forms in a fixed order: bracketed IPv6, then opaque for non-special schemes, then a
// domain that may turn out to be IPv4. Percent-decoding and IDNA apply only on the domain path.
korvo::Result<Host> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    // "[" alone has '[' as its last character, so it fails here before any substring is taken.
    if (input.back() != ']' || input.size() < 2) return fail(kInvalidIpv6);
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return korvo::error(address.error());
    return Host{HostKind::ipv6, serialize_ipv6(*address)};
  }
  if (!special) return parse_opaque_host(input);

  std::string domain = percent_decode(input);
  // Decoded escapes may form bytes that are not valid UTF-8, such as "%FF"; these fail before
  // IDNA.
  if (!is_valid_utf8(domain)) return fail(kInvalidDomain);
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return korvo::error(ascii.error());
  for (unsigned char c : *ascii)
    if (is_forbidden_domain_char(c)) return fail(kInvalidDomainCharacter);
  // The IPv4 decision is made on the mapped ASCII form, so a full-width digit label that maps to
  // ASCII digits is treated as a number too.
  if (ends_in_a_number(*ascii)) {
    auto ipv4 = parse_ipv4(*ascii);
    if (!ipv4) return korvo::error(ipv4.error());
    return Host{HostKind::ipv4, serialize_ipv4(*ipv4)};
  }
  return Host{HostKind::domain, std::move(*ascii)};
}

}  // namespace korvo::url::detail

namespace korvo::url {

std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // The escape is decoded only when two hex digits follow: "%41" gives 'A', while "%4" at the
    // end and "%zz" are copied unchanged.
    if (in[i] == '%' && i + 2 < in.size() && detail::is_ascii_hex(in[i + 1]) && detail::is_ascii_hex(in[i + 2])) {
      out += static_cast<char>(detail::hex_value(in[i + 1]) * 16 + detail::hex_value(in[i + 2]));
      i += 2;
    } else {
      out += in[i];
    }
  }
  return out;
}

}  // namespace korvo::url
