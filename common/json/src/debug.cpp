// Debug renderings of JSON values and lists of texts.

#include "korvo/json/debug.h"

#include <cstdint>

#include "korvo/json/codec.h"

namespace korvo::json {
namespace {

void append_hex_escape(std::string& out, std::uint32_t cp) {
  static constexpr char kHex[] = "0123456789abcdef";
  char buf[8];
  int n = 0;
  do {
    buf[n++] = kHex[cp & 0xF];
    cp >>= 4;
  } while (cp != 0);
  out += "\\u{";
  while (n > 0) out += buf[--n];
  out += '}';
}

// Length of the UTF-8 sequence at s[i] and its code point; 0 when it is not one.
std::size_t decode(std::string_view s, std::size_t i, std::uint32_t& cp) {
  auto c = static_cast<unsigned char>(s[i]);
  // The sequence length comes from the lead byte's high bits: 0xxxxxxx gives 1, 110xxxxx gives 2,
  // 1110xxxx gives 3 and 11110xxx gives 4. A continuation byte or a byte from 0xF8 up gives 0.
  // Only the continuation pattern of the following bytes is checked. For example, "é" is C3 A9, so
  // n = 2 and cp = (0x03 << 6) | 0x29 = 0xE9.
  std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  // A sequence cut short by the end of the text counts as not UTF-8.
  if (n == 0 || i + n > s.size()) return 0;
  cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  return n;
}

void render(std::string& out, const nlohmann::json& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::null:
    case T::discarded: out += "Null"; return;
    case T::boolean: out += v.get<bool>() ? "Bool(true)" : "Bool(false)"; return;
    case T::number_integer: out += "Number(" + std::to_string(v.get<std::int64_t>()) + ")"; return;
    case T::number_unsigned: out += "Number(" + std::to_string(v.get<std::uint64_t>()) + ")"; return;
    case T::number_float: out += "Number(" + format_double(v.get<double>()) + ")"; return;
    case T::string: out += "String(" + debug_quote(v.get_ref<const std::string&>()) + ")"; return;
    case T::binary:
    case T::array: {
      out += "Array [";
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ", ";
        first = false;
        render(out, e);
      }
      out += ']';
      return;
    }
    case T::object: {
      out += "Object {";
      bool first = true;
      // nlohmann::json's default object is a std::map, so this loop visits keys in ascending byte
      // order.
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ", ";
        first = false;
        out += debug_quote(it.key());
        out += ": ";
        render(out, it.value());
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    std::size_t n = decode(text, i, cp);
    // Only the single bad byte is copied, and decoding restarts at the next byte, so one stray
    // lead byte does not swallow the characters after it.
    if (n == 0) {  // not UTF-8: the byte as it is
      out += text[i++];
      continue;
    }
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
          append_hex_escape(out, cp);
        else
          out.append(text.substr(i, n));
    }
    i += n;
  }
  out += '"';
  return out;
}

std::string debug_text(const nlohmann::json& value) {
  std::string out;
  render(out, value);
  return out;
}

// For example, {"a", "b\n"} renders as ["a", "b\n"], with the newline escaped by debug_quote.
std::string debug_text(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_quote(items[i]);
  }
  out += ']';
  return out;
}

}  // namespace korvo::json
