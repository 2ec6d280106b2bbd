#include "korvo/json/parse.h"

#include <string>

namespace korvo::json {
namespace {

// Where the first array or object opens one level deeper than allowed, found
// without recursion. Brackets inside strings do not count; for any text the
// parser accepts this is exactly its nesting.
std::string_view::size_type too_deep_at(std::string_view text, int max_nesting) {
  int depth = 0;
  bool in_string = false;
  for (std::string_view::size_type i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > max_nesting) return i;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return std::string_view::npos;
}

// The parser's way of naming a place: line from 1, column = characters read on it.
std::string position_of(std::string_view text, std::string_view::size_type at) {
  std::string_view before = text.substr(0, at);
  auto line_start = before.rfind('\n');
  std::size_t line = 1;
  for (char c : before)
    if (c == '\n') ++line;
  std::size_t column = line_start == std::string_view::npos ? at + 1 : at - line_start;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

bool nested_deeper_than(std::string_view text, int levels) {
  return too_deep_at(text, levels) != std::string_view::npos;
}

Result<nlohmann::json> parse(std::string_view text, int max_nesting) {
  if (auto at = too_deep_at(text, max_nesting); at != std::string_view::npos)
    return error("parse error at " + position_of(text, at) + ": nesting deeper than " + std::to_string(max_nesting) +
                 " levels");
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Drop the library's "[json.exception.parse_error.101] " tag.
    std::string message = e.what();
    if (!message.empty() && message.front() == '[') {
      std::size_t close = message.find("] ");
      if (close != std::string::npos) message.erase(0, close + 2);
    }
    return error(message);
  }
}

}  // namespace korvo::json
