#include "host/acl/glob.h"

#include <gtest/gtest.h>

namespace host::acl {
namespace {

struct GlobCase {
  std::string pattern;
  Glob::Mode mode;
  std::string text;
  bool matches;
};

// gtest calls this to print a case, so a failure names pattern, mode and text instead of raw
// bytes.
void PrintTo(const GlobCase& c, std::ostream* os) {
  *os << "\"" << c.pattern << "\" " << (c.mode == Glob::Mode::path ? "path" : "text") << " vs \"" << c.text << "\"";
}

class GlobMatch : public testing::TestWithParam<GlobCase> {};

// A pattern that fails to parse fails the case before any match is tried; matching covers the
// whole text, so "main" refuses "main2".
TEST_P(GlobMatch, MatchesWholeText) {
  const auto& c = GetParam();
  auto g = Glob::parse(c.pattern, c.mode);
  ASSERT_TRUE(g.ok()) << g.error();
  EXPECT_EQ(g->matches(c.text), c.matches);
}

constexpr auto T = Glob::Mode::text;
constexpr auto P = Glob::Mode::path;

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobMatch,
    testing::Values(
        // Window labels: no wildcard means equality.
        GlobCase{"main", T, "main", true}, GlobCase{"main", T, "main2", false}, GlobCase{"main", T, "mai", false},
        GlobCase{"repo*", T, "repository", true}, GlobCase{"*", T, "", true}, GlobCase{"w?n", T, "win", true},
        GlobCase{"w?n", T, "wn", false}, GlobCase{"[a-c]x", T, "bx", true}, GlobCase{"[!a-c]x", T, "bx", false},
        GlobCase{"[^a-c]x", T, "dx", true}, GlobCase{"[]]", T, "]", true}, GlobCase{"\\*", T, "*", true},
        GlobCase{"\\*", T, "a", false},
        // URLs: "*" crosses "/".
        GlobCase{"https://*", T, "https://example.org/a/b?c", true}, GlobCase{"https://*", T, "http://x", false},
        GlobCase{"mailto:*", T, "mailto:someone@example.org", true},
        // Paths: "*" stays within one component, "**" crosses any depth.
        GlobCase{"/a/*", P, "/a/b", true}, GlobCase{"/a/*", P, "/a/b/c", false}, GlobCase{"/a/*", P, "/a", false},
        GlobCase{"/a/**", P, "/a/b/c", true}, GlobCase{"/a/**", P, "/a", false}, GlobCase{"/a/**", P, "/ab", false},
        GlobCase{"/a/**/z", P, "/a/z", true}, GlobCase{"/a/**/z", P, "/a/b/c/z", true},
        GlobCase{"/a/**/z", P, "/a/bz", false}, GlobCase{"/a/?", P, "/a//", false}, GlobCase{"/a/[!x]", P, "/a/y", true},
        GlobCase{"/a/[!x]", P, "/a//", false}, GlobCase{"/a/b**", P, "/a/bc", true}, GlobCase{"/a/b**", P, "/a/b/c", false}));

TEST(Glob, MalformedPatternsFail) {
  // An unclosed class, a trailing backslash, and a class cut off after a backslash, each parsed in
  // the default mode.
  for (std::string p : {"[abc", "abc\\", "[\\"}) EXPECT_FALSE(Glob::parse(p).ok()) << p;
}

TEST(Glob, EscapedTextMatchesOnlyItself) {
  const std::string text = "/home/u[1]/*?\\x";
  auto g = Glob::parse(Glob::escape(text), Glob::Mode::path);
  ASSERT_TRUE(g.ok());
  EXPECT_TRUE(g->matches(text));
  // Read as a pattern, the unescaped text would match this string ("[1]" as "1", "*?" as "ab"), so
  // the escaped pattern must take every metacharacter literally.
  EXPECT_FALSE(g->matches("/home/u1/ab\\x"));
}

TEST(Glob, ManyStarsStayLinear) {
  // A backtracking matcher would take exponential time here.
  auto g = Glob::parse(std::string(30, '*') + "b");
  ASSERT_TRUE(g.ok());
  // The text holds no "b", so the answer is false; what matters is that reaching it stays cheap.
  EXPECT_FALSE(g->matches(std::string(5000, 'a')));
}

}  // namespace
}  // namespace host::acl
