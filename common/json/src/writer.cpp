// Writing compact JSON text, and naming values in error texts.

#include <charconv>
#include <cmath>

#include "korvo/json/codec.h"
#include "korvo/json/debug.h"

namespace korvo::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Escapes per byte: 0 = unchanged, 'u' = \u00xx, otherwise the letter after '\'.
constexpr std::array<char, 256> kEscape = [] {
  std::array<char, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 'u';
  t['\b'] = 'b';
  t['\t'] = 't';
  t['\n'] = 'n';
  t['\f'] = 'f';
  t['\r'] = 'r';
  t['"'] = '"';
  t['\\'] = '\\';
  return t;
}();

}  // namespace

// Copies each stretch of bytes that needs no escape with a single append; run is where the pending
// stretch starts. For a\nb the newline appends "a" then \n and sets run to 2, and the final append
// adds "b". Non-ASCII bytes pass through untouched.
void write_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char esc = kEscape[static_cast<unsigned char>(text[i])];
    if (esc == 0) continue;
    out.append(text.data() + run, i - run);
    out += '\\';
    if (esc == 'u') {
      auto c = static_cast<unsigned char>(text[i]);
      out += "u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += esc;
    }
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

// Takes the shortest round-trip digits from to_chars in scientific form and lays them out again.
// For 123456.789, "1.23456789e+05" gives digits 123456789, exp10 5, k -3 and kk 6, so the point
// goes after six digits. NaN and infinities return before to_chars.
std::string format_double(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  (void)ec;
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp10 = 0;
  // The exponent is read past its sign only when that sign is '+', since from_chars takes a
  // leading '-' but not '+'.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp10);
  const int length = static_cast<int>(digits.size());
  const int k = exp10 - (length - 1);  // power of ten of the last digit
  const int kk = exp10 + 1;            // 10^(kk-1) <= |v| < 10^kk
  // Whole values below 1e16 get their trailing zeros and .0: 1e15 has digits 1, k 15 and kk 16,
  // giving 1, fifteen zeros and .0.
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

void write_value(std::string& out, const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null:
    case T::discarded: out += "null"; return;
    case T::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case T::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case T::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case T::number_float: {
      double d = value.get<double>();
      // JSON has no NaN or infinity, so such floats are written as null instead of format_double's
      // words.
      out += std::isfinite(d) ? format_double(d) : "null";
      return;
    }
    case T::string: write_string(out, value.get_ref<const std::string&>()); return;
    case T::binary: {
      out += '[';
      bool first = true;
      for (std::uint8_t b : value.get_binary()) {
        if (!first) out += ',';
        first = false;
        out += std::to_string(b);
      }
      out += ']';
      return;
    }
    case T::array: {
      out += '[';
      bool first = true;
      for (const auto& e : value) {
        if (!first) out += ',';
        first = false;
        write_value(out, e);
      }
      out += ']';
      return;
    }
    case T::object: {
      out += '{';
      bool first = true;
      // Members follow the object's iteration order, which the codec tests expect to be ascending
      // key order.
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        write_string(out, it.key());
        out += ':';
        write_value(out, it.value());
      }
      out += '}';
      return;
    }
  }
}

// A float breaks out of the switch and gets the text built after it, the same floating point
// wording describe gives a JSON float.
std::string describe(const Number& n) {
  switch (n.kind) {
    case Number::kUnsigned: return "integer `" + std::to_string(n.u) + "`";
    case Number::kSigned: return "integer `" + std::to_string(n.i) + "`";
    case Number::kFloat: break;
  }
  return "floating point `" + format_double(n.f) + "`";
}

// Names a found value for error texts: scalars show their value in backticks, strings are quoted
// through debug_quote, and containers give only their kind.
std::string describe(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null:
    case T::discarded: return "null";
    case T::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case T::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case T::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case T::number_float: return "floating point `" + format_double(value.get<double>()) + "`";
    case T::string: return "string " + debug_quote(value.get_ref<const std::string&>());
    case T::binary: return "byte array";
    case T::array: return "sequence";
    case T::object: return "map";
  }
  return "null";
}

// For a found true and expected "a string" this gives: invalid type: boolean `true`, expected a
// string.
std::string invalid_type_text(const nlohmann::json& found, std::string_view expected) {
  return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_value_text(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

}  // namespace korvo::json
