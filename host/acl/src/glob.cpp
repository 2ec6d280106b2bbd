/*
 * Compiles glob patterns into tokens and matches text against them. In path mode a star stops at
 * '/', '?' and classes never match '/', and '**' crosses folders when it stands as a whole path
 * component. In the other mode a star crosses everything. Matching runs one pass per token over a
 * table of reachable text positions. escape produces a pattern that matches its text literally.
 */
#include "host/acl/glob.h"

#include <algorithm>

namespace host::acl {

namespace {

// The characters escape() prefixes with a backslash.
constexpr std::string_view kSpecial = "*?[]\\";

// Parses the class that starts after the '[' at `i`; returns the index past
// its ']' or npos when the class never closes.
std::size_t parse_class(std::string_view p, std::size_t i, bool& negated, std::vector<char>& ranges) {
  negated = false;
  // A '!' or '^' right after the bracket negates the class.
  if (i < p.size() && (p[i] == '!' || p[i] == '^')) {
    negated = true;
    ++i;
  }
  bool first = true;
  while (i < p.size()) {
    char c = p[i];
    // A ']' placed first in the class is a member, so "[]x]" holds ']' and 'x'.
    if (c == ']' && !first) return i + 1;
    first = false;
    if (c == '\\') {
      if (++i >= p.size()) return std::string_view::npos;
      c = p[i];
    }
    char high = c;
    // Ranges are stored as low/high pairs and a single character as c,c: "[a-c]" stores a,c. A '-'
    // just before the closing ']' is literal, so "[a-]" stores a,a and -,-.
    if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
      high = p[i + 2];
      if (high == '\\') {
        if (i + 3 >= p.size()) return std::string_view::npos;
        high = p[i + 3];
        ++i;
      }
      i += 2;
    }
    ranges.push_back(c);
    ranges.push_back(high);
    ++i;
  }
  return std::string_view::npos;
}

}  // namespace

korvo::Result<Glob> Glob::parse(std::string_view p, Mode mode) {
  Glob g;
  g.pattern_ = std::string(p);
  g.mode_ = mode;
  const bool path = mode == Mode::path;
  std::size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    const bool component_start = i == 0 || p[i - 1] == '/';
    if (path && component_start && p.substr(i, 2) == "**" && (i + 2 == p.size() || p[i + 2] == '/')) {
      if (i + 2 == p.size()) {
        g.tokens_.push_back(Token{Token::Kind::deep_all});
        i += 2;
      } else {
        g.tokens_.push_back(Token{Token::Kind::deep_dirs});
        i += 3;
      }
      continue;
    }
    switch (c) {
      case '*': {
        const auto kind = path ? Token::Kind::star : Token::Kind::deep_all;
        // Consecutive stars collapse into one token, which matches the same text.
        if (g.tokens_.empty() || g.tokens_.back().kind != kind) g.tokens_.push_back(Token{kind});
        ++i;
        break;
      }
      case '?':
        g.tokens_.push_back(Token{Token::Kind::one});
        ++i;
        break;
      case '[': {
        Token t{Token::Kind::cls};
        const std::size_t end = parse_class(p, i + 1, t.negated, t.ranges);
        if (end == std::string_view::npos) return korvo::error("unclosed character class in pattern \"" + g.pattern_ + "\"");
        g.tokens_.push_back(std::move(t));
        i = end;
        break;
      }
      case '\\':
        if (i + 1 >= p.size()) return korvo::error("trailing backslash in pattern \"" + g.pattern_ + "\"");
        g.tokens_.push_back(Token{Token::Kind::literal, p[i + 1]});
        i += 2;
        break;
      default:
        g.tokens_.push_back(Token{Token::Kind::literal, c});
        ++i;
    }
  }
  return g;
}

std::string Glob::escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

bool Glob::in_class(const Token& t, char c) const {
  // In path mode a class never matches '/', even when negated.
  if (mode_ == Mode::path && c == '/') return false;
  bool hit = false;
  for (std::size_t k = 0; k + 1 < t.ranges.size(); k += 2) {
    if (t.ranges[k] <= c && c <= t.ranges[k + 1]) {
      hit = true;
      break;
    }
  }
  return hit != t.negated;
}

// One pass per token over the text: `cur[j]` says whether the tokens seen so
// far match the first j characters. Linear in pattern x text, no backtracking,
// so no page-supplied text can make a check slow.
bool Glob::matches(std::string_view s) const {
  const std::size_t n = s.size();
  const bool path = mode_ == Mode::path;
  std::vector<char> cur(n + 1, 0), next(n + 1, 0);
  cur[0] = 1;
  for (const Token& t : tokens_) {
    std::fill(next.begin(), next.end(), 0);
    switch (t.kind) {
      case Token::Kind::literal:
        for (std::size_t j = 0; j < n; ++j) next[j + 1] = cur[j] && s[j] == t.ch;
        break;
      case Token::Kind::one:
        for (std::size_t j = 0; j < n; ++j) next[j + 1] = cur[j] && !(path && s[j] == '/');
        break;
      case Token::Kind::cls:
        for (std::size_t j = 0; j < n; ++j) next[j + 1] = cur[j] && in_class(t, s[j]);
        break;
      case Token::Kind::star:
        next[0] = cur[0];
        // A star keeps every position reached before it and extends each one over characters other
        // than '/'.
        for (std::size_t j = 1; j <= n; ++j) next[j] = cur[j] || (next[j - 1] && s[j - 1] != '/');
        break;
      case Token::Kind::deep_all:
        next[0] = cur[0];
        for (std::size_t j = 1; j <= n; ++j) next[j] = cur[j] || next[j - 1];
        break;
      case Token::Kind::deep_dirs: {
        // Nothing, or any run that ends with "/".
        bool seen = false;
        for (std::size_t j = 0; j <= n; ++j) {
          next[j] = cur[j] || (j > 0 && seen && s[j - 1] == '/');
          seen = seen || cur[j];
        }
        break;
      }
    }
    std::swap(cur, next);
  }
  // With no tokens, only the empty text matches.
  return cur[n] != 0;
}

}  // namespace host::acl
