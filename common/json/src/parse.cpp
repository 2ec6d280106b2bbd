#include "korvo/json/parse.h"

#include <cstring>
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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What is refused before the JSON library reads the text: a leading byte-order
// mark (the library would skip it, a page's JSON.parse refuses it) and nesting
// beyond the limit. Empty when the text may be read.
std::string refused_before_reading(std::string_view text, int max_nesting) {
  if (text.starts_with(kByteOrderMark))
    return "parse error at line 1, column 1: syntax error while parsing value - byte-order mark before the value; "
           "expected '[', '{', or a literal";
  if (auto at = too_deep_at(text, max_nesting); at != std::string_view::npos)
    return "parse error at " + position_of(text, at) + ": nesting deeper than " + std::to_string(max_nesting) +
           " levels";
  return {};
}

// The JSON library ends its input at a NUL byte, so a text it accepted may
// still go on after one: that is something after the value. Empty when not.
std::string refused_after_reading(std::string_view text) {
  const void* nul = text.empty() ? nullptr : std::memchr(text.data(), '\0', text.size());
  if (nul == nullptr) return {};
  auto at = static_cast<std::string_view::size_type>(static_cast<const char*>(nul) - text.data());
  return "parse error at " + position_of(text, at) +
         ": syntax error while parsing value - unexpected character U+0000 after the value; expected end of input";
}

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string message_of(const nlohmann::json::exception& e) {
  std::string message = e.what();
  if (!message.empty() && message.front() == '[') {
    std::size_t close = message.find("] ");
    if (close != std::string::npos) message.erase(0, close + 2);
  }
  return message;
}

// Reads a text through to its end and builds nothing; keeps the first error.
struct Checker : nlohmann::json_sax<nlohmann::json> {
  std::string error;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& e) override {
    error = message_of(e);
    return false;
  }
};

}  // namespace

bool nested_deeper_than(std::string_view text, int levels) {
  return too_deep_at(text, levels) != std::string_view::npos;
}

Result<nlohmann::json> parse(std::string_view text, int max_nesting) {
  if (auto refused = refused_before_reading(text, max_nesting); !refused.empty()) return error(std::move(refused));
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return error(message_of(e));
  }
  if (auto refused = refused_after_reading(text); !refused.empty()) return error(std::move(refused));
  return value;
}

Result<void> check(std::string_view text, int max_nesting) {
  if (auto refused = refused_before_reading(text, max_nesting); !refused.empty()) return error(std::move(refused));
  Checker checker;
  if (!nlohmann::json::sax_parse(text, &checker)) return error(std::move(checker.error));
  if (auto refused = refused_after_reading(text); !refused.empty()) return error(std::move(refused));
  return {};
}

}  // namespace korvo::json
