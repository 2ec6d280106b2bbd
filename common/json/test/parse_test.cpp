/*
 * Checks that parse rejects nesting deeper than its limit with a positioned error and stays fast
 * on huge inputs, while text within the limit parses to the same value nlohmann's parser gives;
 * callers may raise the limit by passing it.
 */
#include "korvo/json/parse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// nested(2, "[", "1", "]") gives [[1]].
std::string nested(int levels, std::string_view open, std::string_view inner, std::string_view close) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += open;
  s += inner;
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}

struct Case {
  const char* name;
  std::string text;
  std::string error;  // empty: parses
};

TEST(OutsideJson, NestingIsBoundedBeforeAnyValueIsBuilt) {
  const std::string brackets_in_text = "\"" + std::string(300, '[') + "\\\"{{{\"";
  // Columns point at the opening that crosses the limit: each object level {"k": is five
  // characters, so the 129th brace sits at column 5*128+1 = 641. Brackets inside a string do not
  // count toward depth.
  const Case cases[] = {
      {"128 arrays", nested(128, "[", "1", "]"), ""},
      {"129 arrays", nested(129, "[", "1", "]"), "parse error at line 1, column 129: nesting deeper than 128 levels"},
      {"129 objects", nested(129, "{\"k\":", "null", "}"),
       "parse error at line 1, column 641: nesting deeper than 128 levels"},
      {"100,000 arrays", nested(100000, "[", "", "]"),
       "parse error at line 1, column 129: nesting deeper than 128 levels"},
      {"100,000 unclosed objects", nested(100000, "{\"a\":", "", ""),
       "parse error at line 1, column 641: nesting deeper than 128 levels"},
      {"brackets inside strings", "[" + brackets_in_text + "," + nested(127, "[", "", "]") + "]", ""},
      {"siblings do not add up", "[" + nested(100, "[", "", "]") + "," + nested(100, "{\"x\":", "0", "}") + "]", ""},
      {"position on a later line", "{\n \"a\":\n" + nested(200, "[", "", "]") + "}",
       "parse error at line 3, column 128: nesting deeper than 128 levels"},
      {"malformed", "{\"a\":}",
       "parse error at line 1, column 6: syntax error while parsing value - unexpected '}'; expected '[', '{', or "
       "a literal"},
      {"empty", "",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', "
       "'{', or a literal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto started = std::chrono::steady_clock::now();
    auto r = korvo::json::parse(c.text);
    // The time bound shows that 100,000 levels are refused early rather than built.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->dump(), nlohmann::json::parse(c.text).dump());
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(OutsideJson, CallersMayAllowForAnEnvelope) {
  // The outer object plus 128 arrays makes 129 levels, one past the default.
  const std::string message = "{\"a\":" + nested(128, "[", "", "]") + "}";
  EXPECT_FALSE(korvo::json::parse(message));
  EXPECT_TRUE(korvo::json::parse(message, korvo::json::kMaxNesting + 1));
}

}  // namespace
