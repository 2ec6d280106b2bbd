#include "korvo/net/percent.h"

namespace korvo::net {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string encode_path_segment(std::string_view text) {
  // "." and ".." would name this folder or the one above it, not a segment of their own.
  if (text == ".") return "%2E";
  if (text == "..") return "%2E%2E";
  return encode(text);
}

std::string encode_query_value(std::string_view text) { return encode(text); }

}  // namespace korvo::net
