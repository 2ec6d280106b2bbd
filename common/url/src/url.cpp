// The basic URL parser: one pass of a state machine over the input, then serialization.
// The input is UTF-8; every decision is taken on ASCII characters, so the machine walks bytes
// and percent-encodes the bytes of other characters, which equals encoding their UTF-8 form.

#include "korvo/url/url.h"

#include <cstdint>
#include <limits>

#include "host.h"

namespace korvo::url {
namespace {

using detail::EncodeSet;
using detail::is_ascii_alpha;
using detail::is_ascii_digit;

// at() returns this for positions outside the input, a value no byte can take, so states can test
// for the end like a character.
constexpr int kEof = -1;

korvo::Error fail(std::string_view description) { return korvo::error(std::string(description)); }

bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// The second character may be ':' or '|'; the path state rewrites '|' to ':' in the first segment
// of a file URL.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// The drive letter must stand alone or be followed by a path, query or fragment separator: "C:/x"
// and "C:" match, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only a is folded to lower case, so b must be given in lower case.
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// Percent-encoded dots count: "%2E" and "%2e" both act as ".".
bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0]))
    return;
  if (!url.path.empty()) url.path.pop_back();
}

bool is_c0_or_space(unsigned char c) { return c <= 0x20; }

// Leading and trailing C0 controls and spaces go; tabs and newlines go wherever they stand.
std::string preprocess(std::string_view in) {
  std::size_t b = 0, e = in.size();
  while (b < e && is_c0_or_space(in[b])) ++b;
  while (e > b && is_c0_or_space(in[e - 1])) --e;
  std::string out;
  out.reserve(e - b);
  for (std::size_t i = b; i < e; ++i)
    if (in[i] != '\t' && in[i] != '\n' && in[i] != '\r') out += in[i];
  return out;
}

enum class State {
  scheme_start, scheme, no_scheme, special_relative_or_authority, path_or_authority, relative,
  relative_slash, special_authority_slashes, special_authority_ignore_slashes, authority, host,
  port, file, file_slash, file_host, path_start, path, opaque_path, query, fragment,
};

// The parser holds the preprocessed input, the base, the URL being built and one text buffer. The
// buffer collects the scheme, authority, host, port, current path segment or raw query. p_ is the
// pointer; a state that steps it back makes the next turn see the same character in the new state.
class Parser {
 public:
  Parser(std::string input, const Url* base) : in_(std::move(input)), base_(base) {}

  korvo::Result<Url> run();

 private:
  int at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < in_.size() ? static_cast<unsigned char>(in_[i]) : kEof;
  }
  std::string_view remaining() const {
    // Text after the current character, used to look one step ahead for a second '/'.
    auto next = static_cast<std::size_t>(p_ + 1);
    return next < in_.size() ? std::string_view(in_).substr(next) : std::string_view();
  }
  std::string_view from_pointer() const {
    // Text from the current character on, used for the drive-letter check on what is still to be
    // parsed.
    auto here = static_cast<std::size_t>(p_);
    return here < in_.size() ? std::string_view(in_).substr(here) : std::string_view();
  }
  bool special() const { return is_special_scheme(url_.scheme); }
  // Backslash counts as a slash only once the scheme is known to be special.
  bool is_slash(int c) const { return c == '/' || (c == '\\' && special()); }
  bool ends_host(int c) const { return c == kEof || c == '?' || c == '#' || is_slash(c); }

  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host_kind = base_->host_kind;
    url_.host = base_->host;
    url_.port = base_->port;
  }
  korvo::Result<void> set_host(std::string_view text) {
    auto host = detail::parse_host(text, special());
    if (!host) return korvo::error(host.error());
    url_.host_kind = host->kind;
    url_.host = std::move(host->serialized);
    return {};
  }
  // "?" opens the query and "#" the fragment; other characters are left to the caller.
  bool open_query_or_fragment(int c, State& state) {
    if (c == '?') {
      url_.query = std::string();
      state = State::query;
    } else if (c == '#') {
      url_.fragment = std::string();
      state = State::fragment;
    } else {
      return false;
    }
    return true;
  }
  // The raw query is encoded all at once, when '#' or the end arrives; special schemes also encode
  // '\''. url_.query must already be engaged.
  void flush_query() {
    EncodeSet set = special() ? EncodeSet::special_query : EncodeSet::query;
    for (unsigned char ch : buffer_) detail::percent_encode(*url_.query, ch, set);
    buffer_.clear();
  }

  std::string in_;
  const Url* base_;
  Url url_;
  std::string buffer_;
  std::ptrdiff_t p_ = 0;
};

korvo::Result<Url> Parser::run() {
  State state = State::scheme_start;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;

  for (;; ++p_) {
    int c = at(p_);
    switch (state) {
      case State::scheme_start:
        if (c != kEof && is_ascii_alpha(c)) {
          buffer_ += static_cast<char>(c | 0x20);
          state = State::scheme;
        } else {
          state = State::no_scheme;
          // Steps back so that no_scheme sees the first character again.
          --p_;
        }
        break;

      case State::scheme:
        if (c != kEof && (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.')) {
          buffer_ += static_cast<char>(is_ascii_alpha(c) ? c | 0x20 : c);
        } else if (c == ':') {
          url_.scheme = std::move(buffer_);
          buffer_.clear();
          if (url_.scheme == "file") {
            state = State::file;
          } else if (special() && base_ && base_->scheme == url_.scheme) {
            state = State::special_relative_or_authority;
          } else if (special()) {
            state = State::special_authority_slashes;
          } else if (remaining().starts_with('/')) {
            state = State::path_or_authority;
            // Consumes the first '/', so path_or_authority looks at the character after it.
            ++p_;
          } else {
            url_.opaque_path = true;
            url_.path.assign(1, std::string());
            state = State::opaque_path;
          }
        } else {
          buffer_.clear();
          state = State::no_scheme;
          // Restarts from the beginning: the loop's increment takes -1 to 0, and the end check
          // does not fire on -1. "ab/c" starts over as a relative reference.
          p_ = -1;
        }
        break;

      case State::no_scheme:
        if (!base_) return fail(kRelativeWithoutBase);
        // Against an opaque base, only a fragment-only reference works: "#x" with base "mailto:a"
        // gives "mailto:a#x".
        if (base_->opaque_path && c != '#') return fail(kRelativeWithOpaqueBase);
        if (base_->opaque_path) {
          url_.scheme = base_->scheme;
          url_.opaque_path = true;
          url_.path = base_->path;
          url_.query = base_->query;
          url_.fragment = std::string();
          state = State::fragment;
        } else {
          state = base_->scheme == "file" ? State::file : State::relative;
          --p_;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && remaining().starts_with('/')) {
          state = State::special_authority_ignore_slashes;
          ++p_;
        } else {
          state = State::relative;
          --p_;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --p_;
        }
        break;

      case State::relative:
        url_.scheme = base_->scheme;
        if (is_slash(c)) {
          state = State::relative_slash;
        } else {
          copy_authority_from_base();
          url_.path = base_->path;
          url_.query = base_->query;
          if (!open_query_or_fragment(c, state) && c != kEof) {
            url_.query.reset();
            shorten_path(url_);
            state = State::path;
            --p_;
          }
        }
        break;

      case State::relative_slash:
        // "//" takes a new authority from the input; a single "/x" keeps the base authority and
        // starts the path from the root.
        if (special() && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          copy_authority_from_base();
          state = State::path;
          --p_;
        }
        break;

      case State::special_authority_slashes:
        state = State::special_authority_ignore_slashes;
        // Missing slashes are tolerated: "http:x" goes on to the authority with 'x' seen again.
        if (c == '/' && remaining().starts_with('/')) ++p_;
        else --p_;
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p_;
        }
        break;

      case State::authority:
        if (c == '@') {
          // A later '@' makes the earlier one part of the username or password: "a@b@h" gives
          // username "a%40b".
          if (at_sign_seen) buffer_.insert(0, "%40");
          at_sign_seen = true;
          for (unsigned char ch : buffer_) {
            // Only the first ':' splits username from password; later colons are encoded into the
            // password.
            if (ch == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            detail::percent_encode(password_token_seen ? url_.password : url_.username, ch,
                                   EncodeSet::userinfo);
          }
          buffer_.clear();
        } else if (ends_host(c)) {
          if (at_sign_seen && buffer_.empty()) return fail(kEmptyHost);
          // Steps back over the buffered text and one more, so the loop's increment lands on the
          // first host character. Without '@', the whole authority is parsed again as host and
          // port.
          p_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
          buffer_.clear();
          state = State::host;
        } else {
          buffer_ += static_cast<char>(c);
        }
        break;

      case State::host:
        // Inside brackets, colons belong to the IPv6 address and do not start a port.
        if (c == ':' && !inside_brackets) {
          if (buffer_.empty()) return fail(kEmptyHost);
          if (auto r = set_host(buffer_); !r) return korvo::error(r.error());
          buffer_.clear();
          state = State::port;
        } else if (ends_host(c)) {
          --p_;
          if (special() && buffer_.empty()) return fail(kEmptyHost);
          if (buffer_.empty()) {
            url_.host_kind = HostKind::empty;
            url_.host.clear();
          } else if (auto r = set_host(buffer_); !r) {
            return korvo::error(r.error());
          }
          buffer_.clear();
          state = State::path_start;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer_ += static_cast<char>(c);
        }
        break;

      case State::port:
        if (c != kEof && is_ascii_digit(c)) {
          buffer_ += static_cast<char>(c);
        } else if (ends_host(c)) {
          if (!buffer_.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer_) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              // Checking at each digit keeps the uint32_t from overflowing and allows leading
              // zeros: "000080" is 80.
              if (port > 65535) return fail(kInvalidPort);
            }
            if (default_port(url_.scheme) == port) url_.port.reset();
            else url_.port = static_cast<std::uint16_t>(port);
            buffer_.clear();
          }
          state = State::path_start;
          --p_;
        } else {
          return fail(kInvalidPort);
        }
        break;

      case State::file:
        url_.scheme = "file";
        url_.host_kind = HostKind::empty;
        url_.host.clear();
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base_ && base_->scheme == "file") {
          url_.host_kind = base_->host_kind;
          url_.host = base_->host;
          url_.path = base_->path;
          url_.query = base_->query;
          // This mirrors the relative state, except that a drive letter at the pointer, as in
          // "C:/x", clears the base path instead of shortening it.
          if (!open_query_or_fragment(c, state) && c != kEof) {
            url_.query.reset();
            if (!starts_with_windows_drive_letter(from_pointer())) shorten_path(url_);
            else url_.path.clear();
            state = State::path;
            --p_;
          }
        } else {
          state = State::path;
          --p_;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base_ && base_->scheme == "file") {
            url_.host_kind = base_->host_kind;
            url_.host = base_->host;
            if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path.empty() &&
                is_normalized_windows_drive_letter(base_->path[0]))
              url_.path.push_back(base_->path[0]);
          }
          state = State::path;
          --p_;
        }
        break;

      case State::file_host:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p_;
          if (is_windows_drive_letter(buffer_)) {
            // A drive letter where the host would be: it starts the path instead.
            state = State::path;
          } else if (buffer_.empty()) {
            url_.host_kind = HostKind::empty;
            url_.host.clear();
            state = State::path_start;
          } else {
            if (auto r = set_host(buffer_); !r) return korvo::error(r.error());
            // "localhost" as a file host is stored as the empty host.
            if (url_.host == "localhost") {
              url_.host_kind = HostKind::empty;
              url_.host.clear();
            }
            buffer_.clear();
            state = State::path_start;
          }
        } else {
          buffer_ += static_cast<char>(c);
        }
        break;

      case State::path_start:
        // Special URLs consume one leading slash here; non-special URLs may open a query or
        // fragment, and an empty rest leaves the path empty.
        if (special()) {
          state = State::path;
          if (c != '/' && c != '\\') --p_;
        } else if (!open_query_or_fragment(c, state) && c != kEof) {
          state = State::path;
          if (c != '/') --p_;
        }
        break;

      case State::path:
        if (c == kEof || is_slash(c) || c == '?' || c == '#') {
          bool slash = is_slash(c);
          // ".." pops a segment, and when no slash follows, an empty segment keeps the trailing
          // slash: "/a/b/.." gives "/a/".
          if (is_double_dot(buffer_)) {
            shorten_path(url_);
            if (!slash) url_.path.emplace_back();
          } else if (is_single_dot(buffer_)) {
            if (!slash) url_.path.emplace_back();
          } else {
            // The first segment of a file path is normalized: "C|" becomes "C:".
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_))
              buffer_[1] = ':';
            url_.path.push_back(std::move(buffer_));
          }
          buffer_.clear();
          // Opens the query or fragment when c is '?' or '#'; a slash or the end just leaves the
          // state as path.
          open_query_or_fragment(c, state);
        } else {
          detail::percent_encode(buffer_, static_cast<unsigned char>(c), EncodeSet::path);
        }
        break;

      case State::opaque_path:
        if (open_query_or_fragment(c, state)) break;
        if (c == ' ') {
          // A space right before the query or fragment is encoded, so that it survives
          // serialization and parsing again.
          int next = at(p_ + 1);
          url_.path[0] += next == '?' || next == '#' ? "%20" : " ";
        } else if (c != kEof) {
          // Opaque paths encode only controls and non-ASCII bytes, so spaces elsewhere stay
          // literal.
          detail::percent_encode(url_.path[0], static_cast<unsigned char>(c), EncodeSet::c0_control);
        }
        break;

      case State::query:
        if (c == '#' || c == kEof) {
          flush_query();
          open_query_or_fragment(c, state);
        } else {
          // The query is kept raw until flush_query, which needs the whole text and the scheme.
          buffer_ += static_cast<char>(c);
        }
        break;

      case State::fragment:
        // The fragment is encoded character by character as it arrives; nothing ends it but the
        // input.
        if (c != kEof) detail::percent_encode(*url_.fragment, static_cast<unsigned char>(c), EncodeSet::fragment);
        break;
    }
    // The run ends once the pointer rests on the end of input; "start over" sets it to -1.
    if (p_ >= static_cast<std::ptrdiff_t>(in_.size())) break;
  }
  return std::move(url_);
}

}  // namespace

bool Url::is_special() const { return is_special_scheme(scheme); }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::optional<std::uint16_t> Url::port_or_default() const { return port ? port : default_port(scheme); }

std::string Url::hostname() const {
  // IPv6 hosts are stored with brackets, so the first and last characters are dropped.
  if (host_kind == HostKind::ipv6) return host.substr(1, host.size() - 2);
  return host;
}

std::string Url::pathname() const {
  // An opaque path is its single element as written, without a leading '/'.
  if (opaque_path) return path.empty() ? std::string() : path[0];
  std::string out;
  for (const auto& segment : path) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string Url::href() const {
  std::string out = scheme + ':';
  if (has_host()) {
    out += "//";
    // A user part is written only when a name or password is present, and ':' only with a
    // password.
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ':' + password;
      out += '@';
    }
    out += host;
    if (port) out += ':' + std::to_string(*port);
  } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
    // Without a host, a path starting with an empty segment would read as an authority.
    out += "/.";
  }
  out += pathname();
  if (query) out += '?' + *query;
  if (fragment) out += '#' + *fragment;
  return out;
}

korvo::Result<Url> parse(std::string_view input, const Url* base) {
  // Inputs longer than uint32_t can count are refused before any copy or parse.
  if (input.size() > std::numeric_limits<std::uint32_t>::max()) return fail(kTooLong);
  return Parser(preprocess(input), base).run();
}

}  // namespace korvo::url
