#pragma once
// Glob patterns for window labels, page URLs and file-system paths.
//
// Syntax: `*` any run of characters, `?` one character, `[abc]` / `[a-z]` /
// `[!a]` (or `[^a]`) one character of a class, `\x` the character x itself.
// In path mode `*`, `?` and classes never match "/", and a whole component
// `**` matches any depth: "a/**/b" matches "a/b" and "a/x/y/b"; a trailing
// "a/**" matches everything below "a" (but not "a" itself).
// A pattern always matches the whole text.

#include <string>
#include <string_view>
#include <vector>

#include "korvo/result.h"

namespace host::acl {

class Glob {
 public:
  enum class Mode { text, path };

  // Fails on an unclosed class or a trailing backslash.
  static korvo::Result<Glob> parse(std::string_view pattern, Mode mode = Mode::text);

  // `text` with every special character escaped, so that it matches itself only.
  static std::string escape(std::string_view text);

  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }
  Mode mode() const { return mode_; }

 private:
  struct Token {
    enum class Kind { literal, one, cls, star, deep_dirs, deep_all };
    explicit Token(Kind k, char c = 0) : kind(k), ch(c) {}
    Kind kind;
    char ch;                   // literal
    bool negated = false;      // cls
    std::vector<char> ranges;  // cls: pairs of (low, high)
  };

  Glob() = default;
  bool in_class(const Token& t, char c) const;

  std::string pattern_;
  Mode mode_ = Mode::text;
  std::vector<Token> tokens_;
};

}  // namespace host::acl
