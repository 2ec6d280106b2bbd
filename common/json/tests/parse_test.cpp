/*
 * Tests that korvo::json::parse and korvo::json::check accept and refuse the same outside texts
 * with the same positioned messages. The cases cover the 128-level nesting bound, lone NUL bytes,
 * a leading byte-order mark and surrounding whitespace. Each refusal must come within 100 ms, even
 * for 100,000 levels. A later test holds the record reader korvo::json::from_text to the same
 * refusals, and the last shows that a caller may raise the bound by one level to allow for an
 * envelope.
 */
#include "korvo/json/parse.h"

#include "korvo/json/codec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// Repeats `open` and then `close` `levels` times around `inner`; for example nested(2, "[", "1",
// "]") gives "[[1]]".
std::string nested(int levels, std::string_view open, std::string_view inner, std::string_view close) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += open;
  s += inner;
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}

// One table row: a label for SCOPED_TRACE, the input and the exact expected message.
struct Case {
  const char* name;
  std::string text;
  std::string error;  // empty: parses
};

TEST(OutsideJson, NestingIsBoundedBeforeAnyValueIsBuilt) {
  const std::string brackets_in_text = "\"" + std::string(300, '[') + "\\\"{{{\"";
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
      // The library stops reading at a NUL byte; what follows is still outside the value.
      {"number then NUL", std::string("123\0", 4),
       "parse error at line 1, column 4: syntax error while parsing value - unexpected character U+0000 after the "
       "value; expected end of input"},
      {"object, blank, NUL, more", std::string("{\"a\":1} \0{\"b\":2}", 16),
       "parse error at line 1, column 9: syntax error while parsing value - unexpected character U+0000 after the "
       "value; expected end of input"},
      {"NUL inside an array", std::string("[1\0]", 4),
       "parse error at line 1, column 3: syntax error while parsing array - unexpected end of input; expected ']'"},
      {"trailing whitespace", " [1]\r\n\t ", ""},
      // A page's JSON.parse refuses a leading byte-order mark, so every reader does.
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}",
       "parse error at line 1, column 1: syntax error while parsing value - byte-order mark before the value; "
       "expected '[', '{', or a literal"},
      {"byte-order mark inside a string", "\"\xEF\xBB\xBF\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto started = std::chrono::steady_clock::now();
    auto r = korvo::json::parse(c.text);
    // A bound checked only after a value is built would make the 100,000-level cases slow; this
    // time limit catches that.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
    auto checked = korvo::json::check(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error();
      // An accepted text must give the same value as the library's own parser reads from it.
      EXPECT_EQ(r->dump(), nlohmann::json::parse(c.text).dump());
      EXPECT_TRUE(checked) << checked.error();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), c.error);
    }
  }
}

// One decision for every reader of outside text: a leading byte-order mark and a
// NUL after the value are refused by the value reader, the checker and the record
// reader alike.
TEST(OutsideJson, EveryReaderRefusesTheSameTexts) {
  for (const std::string text : {std::string("\xEF\xBB\xBF[1]"), std::string("[1]\0", 4), std::string("[1] \0", 5)}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    EXPECT_FALSE(korvo::json::parse(text));
    EXPECT_FALSE(korvo::json::check(text));
    EXPECT_FALSE((korvo::json::from_text<std::vector<int>>(text)));
  }
  // Whitespace around the value is still accepted, so the refusals above come from the mark and
  // the NUL bytes.
  EXPECT_TRUE((korvo::json::from_text<std::vector<int>>(" [1] ")));
}

TEST(OutsideJson, CallersMayAllowForAnEnvelope) {
  // The object is one level and the arrays add 128, so the message is 129 levels deep.
  const std::string message = "{\"a\":" + nested(128, "[", "", "]") + "}";
  EXPECT_FALSE(korvo::json::parse(message));
  // One level above kMaxNesting admits exactly this depth.
  EXPECT_TRUE(korvo::json::parse(message, korvo::json::kMaxNesting + 1));
  EXPECT_FALSE(korvo::json::check(message));
  EXPECT_TRUE(korvo::json::check(message, korvo::json::kMaxNesting + 1));
}

}  // namespace
