// The position-tracking JSON text reader behind the record codec.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "korvo/json/codec.h"
#include "korvo/json/utf8.h"

namespace korvo::json {
namespace {

// Bytes that end the plain run of a string: the quotation mark, the backslash,
// control characters, and bytes outside ASCII (which need a UTF-8 check).
constexpr std::array<bool, 256> kStringStop = [] {
  // Every byte left false can be copied into a string as it stands; a true byte needs the slow
  // path in read_string.
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  for (int c = 0x80; c < 0x100; ++c) t[c] = true;
  t['"'] = true;
  t['\\'] = true;
  return t;
}();

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Roughly the power of ten of a well-formed JSON number: positive for large
// magnitudes, zero or negative for small ones.
long long decimal_magnitude(std::string_view text) {
  // For example, "123.4e5" has 3 integer digits plus exponent 5, giving 8; "0.00012e-300" has 3
  // leading fraction zeros and gives -3 - 300 = -303. Only the sign of the result matters to
  // read_number, so being off by one is harmless.
  std::size_t e = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::size_t k = e + 1;
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    // The exponent is capped at 1e9 so that a very long exponent cannot overflow long long.
    for (; k < text.size(); ++k) exponent = std::min<long long>(exponent * 10 + (text[k] - '0'), 1000000000LL);
    if (negative) exponent = -exponent;
  }
  long long int_digits = 0;
  long long leading_zeros = 0;
  bool seen_nonzero = false;
  bool fraction = false;
  for (char c : mantissa) {
    if (c == '.') {
      fraction = true;
      continue;
    }
    if (!is_digit(c)) continue;
    if (!seen_nonzero && c == '0') {
      if (fraction) ++leading_zeros;
      continue;
    }
    seen_nonzero = true;
    if (!fraction) ++int_digits;
  }
  // An all-zero mantissa such as "0e99999" counts as small, so it reads as zero instead of failing
  // as too large.
  if (!seen_nonzero) return -1;
  return (int_digits > 0 ? int_digits : -leading_zeros) + exponent;
}

}  // namespace

// ---------------------------------------------------------------------------
// Errors and positions

std::string TextReader::error() const {
  if (!failed_) return {};
  // Line from 1; column = bytes between the line's start and the error index.
  std::size_t at = static_cast<std::size_t>(error_at_ >= 0 ? error_at_ : p_ - begin_);
  std::string_view before(begin_, at);
  std::size_t line_start = before.rfind('\n');
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.begin() + line_start, '\n'));
  return message_ + " at line " + std::to_string(line) + " column " + std::to_string(at - line_start);
}

// The first failure wins: later fail_* calls keep its message and position. Every fail_* returns
// false, so callers can write "return fail_...".
bool TextReader::fail_here(std::string message) {
  if (failed_) return false;
  failed_ = true;
  message_ = std::move(message);
  error_at_ = p_ - begin_;
  return false;
}

// Puts the position one byte past p_, as if the peeked byte had been read, but never past end_.
bool TextReader::fail_peek(std::string message) {
  if (failed_) return false;
  failed_ = true;
  message_ = std::move(message);
  error_at_ = std::min(p_ + 1, end_) - begin_;
  return false;
}

// Leaves the position unset (-1) so that fix_position can place it where reading stops; until
// then, error() uses the current p_.
bool TextReader::fail_later(std::string message) {
  if (failed_) return false;
  failed_ = true;
  message_ = std::move(message);
  error_at_ = -1;
  return false;
}

void TextReader::fix_position() {
  if (failed_ && error_at_ < 0) error_at_ = p_ - begin_;
}

bool TextReader::finish() {
  if (failed_) return false;
  if (peek() >= 0) return fail_peek("trailing characters");
  return true;
}

// remaining_depth_ counts down as levels open and fails on reaching zero; skip_value pairs each
// call with leave() when the level closes.
bool TextReader::enter() {
  if (--remaining_depth_ == 0) return fail_peek("recursion limit exceeded");
  return true;
}

// ---------------------------------------------------------------------------
// Scalars

bool TextReader::read_ident(std::string_view rest) {
  // The caller has already eaten the first letter. With input "nul" the end is reached and this
  // reports EOF; with "nulx" it reports "expected ident" just past the x.
  for (char expected : rest) {
    if (p_ == end_) return fail_here("EOF while parsing a value");
    char c = *p_++;
    if (c != expected) return fail_here("expected ident");
  }
  return true;
}

bool TextReader::read_escape(std::string& out) {
  // p_ is just past the backslash.
  if (p_ == end_) return fail_here("EOF while parsing a string");
  char c = *p_++;
  switch (c) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: return fail_here("invalid escape");
  }
  auto hex4 = [this](std::uint32_t& v) {
    if (end_ - p_ < 4) {
      p_ = end_;
      return fail_here("EOF while parsing a string");
    }
    v = 0;
    for (int k = 0; k < 4; ++k) {
      int d = hex_digit(*p_++);
      if (d < 0) return fail_here("invalid escape");
      v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return true;
  };
  std::uint32_t cp = 0;
  if (!hex4(cp)) return false;
  // A low surrogate cannot come first.
  if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
      if (p_ != end_) ++p_;
      return fail_here("unexpected end of hex escape");
    }
    p_ += 2;
    std::uint32_t low = 0;
    if (!hex4(low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(out, cp);
  return true;
}

// The caller has eaten the opening quote; out receives the decoded text.
bool TextReader::read_string(std::string& out) {
  const char* start = p_;
  bool high = false;
  while (p_ != end_ && !kStringStop[static_cast<unsigned char>(*p_)]) ++p_;
  // Common case: no escapes, so the text is copied once.
  if (p_ != end_ && *p_ == '"') {
    out.assign(start, p_);
    ++p_;
    return true;
  }
  out.assign(start, p_);
  for (;;) {
    const char* run = p_;
    while (p_ != end_ && !kStringStop[static_cast<unsigned char>(*p_)]) ++p_;
    // Raw non-ASCII bytes are only flagged here, and the whole result is checked once at the end.
    // Escapes always append well-formed UTF-8 through append_utf8, so only raw bytes can make that
    // check fail.
    while (p_ != end_ && static_cast<unsigned char>(*p_) >= 0x80) {
      high = true;
      ++p_;
      while (p_ != end_ && !kStringStop[static_cast<unsigned char>(*p_)]) ++p_;
    }
    out.append(run, p_);
    if (p_ == end_) return fail_here("EOF while parsing a string");
    char c = *p_++;
    if (c == '"') break;
    if (c == '\\') {
      if (!read_escape(out)) return false;
      continue;
    }
    // Any other stop byte left here is a raw control character.
    return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
  }
  if (high && !valid_utf8(out)) return fail_here("invalid unicode code point");
  return true;
}

// Once is_float is set, the remaining digits are only skipped; read_number re-reads the whole text
// with from_chars.
bool TextReader::scan_number(bool& is_float, std::uint64_t& value) {
  // p_ is at the first digit; a '-' before it has been eaten.
  if (p_ == end_) return fail_here("EOF while parsing a value");
  char first = *p_++;
  value = 0;
  is_float = false;
  if (first == '0') {
    if (p_ != end_ && is_digit(*p_)) return fail_peek("invalid number");
  } else if (first >= '1' && first <= '9') {
    value = static_cast<std::uint64_t>(first - '0');
    while (p_ != end_ && is_digit(*p_)) {
      auto d = static_cast<std::uint64_t>(*p_ - '0');
      // Integers past 64 bits are read as doubles.
      if (!is_float && value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) is_float = true;
      if (!is_float) value = value * 10 + d;
      ++p_;
    }
  } else {
    return fail_here("invalid number");
  }
  if (p_ != end_ && *p_ == '.') {
    is_float = true;
    ++p_;
    bool digits = false;
    while (p_ != end_ && is_digit(*p_)) {
      ++p_;
      digits = true;
    }
    // A '.' must be followed by a digit, so "1." fails.
    if (!digits) return p_ == end_ ? fail_peek("EOF while parsing a value") : fail_peek("invalid number");
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    is_float = true;
    ++p_;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    // An exponent needs at least one digit after its optional sign.
    if (p_ == end_) return fail_here("EOF while parsing a value");
    if (!is_digit(*p_++)) return fail_here("invalid number");
    while (p_ != end_ && is_digit(*p_)) ++p_;
  }
  return true;
}

bool TextReader::skip_string() {
  // Like read_string, without keeping the text or checking its UTF-8.
  for (;;) {
    while (p_ != end_ && (!kStringStop[static_cast<unsigned char>(*p_)] || static_cast<unsigned char>(*p_) >= 0x80))
      ++p_;
    if (p_ == end_) return fail_here("EOF while parsing a string");
    char c = *p_++;
    if (c == '"') return true;
    if (c != '\\') return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    if (p_ == end_) return fail_here("EOF while parsing a string");
    char e = *p_++;
    if (e == 'u') {
      if (end_ - p_ < 4) {
        p_ = end_;
        return fail_here("EOF while parsing a string");
      }
      for (int k = 0; k < 4; ++k)
        if (hex_digit(*p_++) < 0) return fail_here("invalid escape");
    } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
      return fail_here("invalid escape");
    }
  }
}

bool TextReader::read_number(bool positive, Number& n) {
  // The start includes the '-' the caller already ate, so from_chars sees the sign.
  const char* start = positive ? p_ : p_ - 1;
  bool is_float;
  std::uint64_t value;
  if (!scan_number(is_float, value)) return false;
  if (!is_float) {
    if (positive) {
      n.kind = Number::kUnsigned;
      n.u = value;
      return true;
    }
    // "-0" and magnitudes beyond the signed range are read as doubles.
    if (value != 0 && value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
      n.kind = Number::kSigned;
      n.i = static_cast<std::int64_t>(0 - value);
      return true;
    }
  }
  n.kind = Number::kFloat;
  double d = 0;
  // For example, "1e400" and "1e-400" both report result_out_of_range; decimal_magnitude gives 401
  // and -399 for them, which separates too large from too small.
  auto [stop, ec] = std::from_chars(start, p_, d);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the decimal magnitude tells which.
    if (decimal_magnitude(std::string_view(start, static_cast<std::size_t>(p_ - start))) > 0)
      return fail_here("number out of range");
    // An underflow reads as a zero with the number's sign.
    d = positive ? 0.0 : -0.0;
  } else if (ec != std::errc() || stop != p_) {
    return fail_here("invalid number");
  }
  if (std::isinf(d)) return fail_here("number out of range");
  n.f = d;
  return true;
}

// The offending value is read in full, so the message can name it. fix_position then puts the
// error just after it. '[' and '{' are named without consuming anything. If reading the value
// itself fails, that error is reported instead.
bool TextReader::invalid_type(std::string_view expected) {
  int c = peek();
  std::string found;
  switch (c) {
    case 'n':
      eat();
      if (!read_ident("ull")) return false;
      found = "null";
      break;
    case 't':
      eat();
      if (!read_ident("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      eat();
      if (!read_ident("alse")) return false;
      found = "boolean `false`";
      break;
    case '"': {
      eat();
      if (!read_string(scratch_)) return false;
      found = describe(nlohmann::json(scratch_));
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default:
      if (c == '-' || is_digit(c)) {
        if (c == '-') eat();
        Number n;
        if (!read_number(c != '-', n)) return false;
        found = describe(n);
        break;
      }
      return fail_peek("expected value");
  }
  fail_later("invalid type: " + found + ", expected " + std::string(expected));
  fix_position();
  return false;
}

// ---------------------------------------------------------------------------
// Arrays and objects

int TextReader::next_element(bool& first) {
  // Returns 1 when another element starts, 0 at ']' (not eaten), and -1 after failing. For
  // example, "[1 2]" gives "expected `,` or `]`" and "[1,]" gives "trailing comma".
  int c = peek();
  if (c == ']') return 0;
  if (c == ',' && !first) {
    eat();
    c = peek();
  } else if (c >= 0) {
    if (!first) { fail_peek("expected `,` or `]`"); return -1; }
    first = false;
  } else {
    { fail_peek("EOF while parsing a list"); return -1; }
  }
  if (c == ']') { fail_peek("trailing comma"); return -1; }
  if (c < 0) { fail_peek("EOF while parsing a value"); return -1; }
  return 1;
}

// ok is the result of the body. Because the first failure wins, a fail_peek here changes nothing
// when the body has already failed. The result is true only when the body succeeded and ']' was
// eaten.
bool TextReader::end_array(bool ok) {
  int c = peek();
  bool end_ok = false;
  if (c == ']') {
    eat();
    end_ok = true;
  } else if (c == ',') {
    eat();
    if (peek() == ']')
      fail_peek("trailing comma");
    else
      fail_peek("trailing characters");
  } else if (c >= 0) {
    fail_peek("trailing characters");
  } else {
    fail_peek("EOF while parsing a list");
  }
  return ok && end_ok;
}

// When the key has no escape, control character or non-ASCII byte, key points into the input.
// Otherwise it points into scratch_, which the next string read overwrites; this is why read_any
// copies the key before reading the value.
int TextReader::next_key(bool& first, std::string_view& key) {
  int c = peek();
  if (c == '}') return 0;
  if (c == ',' && !first) {
    eat();
    c = peek();
  } else if (c >= 0) {
    if (!first) { fail_peek("expected `,` or `}`"); return -1; }
    first = false;
  } else {
    { fail_peek("EOF while parsing an object"); return -1; }
  }
  if (c == '"') {
    eat();
    // Keys without escapes are looked at in place.
    const char* start = p_;
    while (p_ != end_ && !kStringStop[static_cast<unsigned char>(*p_)]) ++p_;
    if (p_ != end_ && *p_ == '"') {
      key = std::string_view(start, static_cast<std::size_t>(p_ - start));
      ++p_;
      return 1;
    }
    // Rewinds to the key's start so read_string reads the whole key again, with escapes and the
    // UTF-8 check.
    p_ = start;
    if (!read_string(scratch_)) return -1;
    key = scratch_;
    return 1;
  }
  if (c == '}') { fail_peek("trailing comma"); return -1; }
  if (c >= 0) { fail_peek("key must be a string"); return -1; }
  { fail_peek("EOF while parsing a value"); return -1; }
}

bool TextReader::read_colon() {
  int c = peek();
  if (c == ':') {
    eat();
    return true;
  }
  if (c >= 0) return fail_peek("expected `:`");
  return fail_peek("EOF while parsing an object");
}

bool TextReader::end_object(bool ok) {
  int c = peek();
  bool end_ok = false;
  if (c == '}') {
    eat();
    end_ok = true;
  } else if (c == ',') {
    fail_peek("trailing comma");
  } else if (c >= 0) {
    fail_peek("trailing characters");
  } else {
    fail_peek("EOF while parsing an object");
  }
  return ok && end_ok;
}

// Skips a value without recursion: open arrays and objects are kept on a stack of
// their opening bytes. Nesting counts against the same limit as values read.
bool TextReader::skip_value() {
  // remaining_depth_ is set back to its starting value on every exit, success or failure. The fail
  // lambda ignores its argument so that it can wrap fail_* calls.
  std::string stack;
  const int depth_before = remaining_depth_;
  auto fail = [&](bool) {
    remaining_depth_ = depth_before;
    return false;
  };
  for (;;) {
    // A value.
    int c = peek();
    if (c < 0) return fail(fail_peek("EOF while parsing a value"));
    bool opened = false;
    switch (c) {
      case 'n': eat(); if (!read_ident("ull")) return fail(false); break;
      case 't': eat(); if (!read_ident("rue")) return fail(false); break;
      case 'f': eat(); if (!read_ident("alse")) return fail(false); break;
      case '"': eat(); if (!skip_string()) return fail(false); break;
      case '[':
      case '{':
        if (!enter()) return fail(false);
        eat();
        stack += static_cast<char>(c);
        opened = true;
        break;
      default:
        if (c == '-' || is_digit(c)) {
          if (c == '-') eat();
          // Skipped numbers are only checked for their form, not their range.
          bool is_float;
          std::uint64_t value;
          if (!scan_number(is_float, value)) return fail(false);
          break;
        }
        return fail(fail_peek("expected value"));
    }
    // After the value: close what ends here, then find where the next value starts.
    bool accept_comma = !opened;
    for (;;) {
      if (stack.empty()) {
        remaining_depth_ = depth_before;
        return true;
      }
      char frame = stack.back();
      c = peek();
      if (c < 0) return fail(fail_peek(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object"));
      if (c == ',' && accept_comma) {
        eat();
        break;
      }
      if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
        eat();
        stack.pop_back();
        leave();
        accept_comma = true;
        continue;
      }
      if (accept_comma) return fail(fail_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`"));
      // Reaching here means a value starts next, the first one in a container that was just
      // opened.
      break;
    }
    // Inside an object, every value is preceded by a key and a colon.
    if (stack.back() == '{') {
      c = peek();
      if (c != '"') return fail(c < 0 ? fail_peek("EOF while parsing an object") : fail_peek("key must be a string"));
      eat();
      if (!skip_string() || !read_colon()) return fail(false);
    }
  }
}

// ---------------------------------------------------------------------------
// Any value, into nlohmann::json

bool read_any(TextReader& r, nlohmann::json& out) {
  int c = r.peek();
  if (c < 0) return r.fail_peek("EOF while parsing a value");
  switch (c) {
    case 'n': r.eat(); out = nullptr; return r.read_ident("ull");
    case 't': r.eat(); out = true; return r.read_ident("rue");
    case 'f': r.eat(); out = false; return r.read_ident("alse");
    case '"': {
      r.eat();
      std::string s;
      if (!r.read_string(s)) return false;
      out = std::move(s);
      return true;
    }
    case '[': {
      out = nlohmann::json::array();
      bool ok = read_nested(r, true, [&] {
        bool first = true;
        for (int has; (has = r.next_element(first)) != 0;) {
          nlohmann::json e;
          if (has < 0 || !read_any(r, e)) return false;
          out.push_back(std::move(e));
        }
        return true;
      });
      // Gives any fail_later inside the array the position where reading stopped.
      if (!ok) r.fix_position();
      return ok;
    }
    case '{': {
      out = nlohmann::json::object();
      bool ok = read_nested(r, false, [&] {
        bool first = true;
        std::string_view key;
        for (int has; (has = r.next_key(first, key)) != 0;) {
          if (has < 0) return false;
          std::string k(key);
          nlohmann::json v;
          if (!r.read_colon() || !read_any(r, v)) return false;
          out[std::move(k)] = std::move(v);  // a repeated key keeps its last value
        }
        return true;
      });
      if (!ok) r.fix_position();
      return ok;
    }
    default:
      if (c == '-' || is_digit(c)) {
        if (c == '-') r.eat();
        Number n;
        if (!r.read_number(c != '-', n)) return false;
        // An integer keeps its kind: non-negative integers become unsigned and negative ones
        // become signed. Everything else becomes a double.
        if (n.kind == Number::kUnsigned)
          out = n.u;
        else if (n.kind == Number::kSigned)
          out = n.i;
        else
          out = n.f;
        return true;
      }
      return r.fail_peek("expected value");
  }
}

}  // namespace korvo::json
