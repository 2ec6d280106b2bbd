/*
 * Table tests for the typed JSON codec: reading records from text and from already parsed values
 * with exact error texts, integer range checks, the recursion limit, string escaping and number
 * layout on writing, debug renderings, and a reader that stops after one value. Records list their
 * fields through a static json_record of names and member pointers. Each read result is written
 * back with to_text, so one expected string checks either the value read or the error.
 */
#include "korvo/json/codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvo/json/debug.h"

namespace {

using korvo::json::field;

// port is optional: absent or null reads as empty and writes back as null.
struct Inner {
  std::string name;
  std::optional<std::uint16_t> port;
  static constexpr auto json_record() {
    return korvo::json::record("Inner", field("name", &Inner::name), field("port", &Inner::port));
  }
};

// Sample holds one of each kind of field the codec reads: strings, booleans, bounded integers,
// optionals, vectors, a nested record and raw JSON.
struct Sample {
  std::string text;
  bool flag = false;
  std::uint16_t small = 0;
  std::int64_t wide = 0;
  std::optional<std::string> note;
  std::vector<std::string> tags;
  std::optional<Inner> inner;
  nlohmann::json raw;
  // Field order here is the element order of the array form and the member order of written text.
  static constexpr auto json_record() {
    using R = Sample;
    return korvo::json::record("Sample", field("text", &R::text), field("flag", &R::flag), field("small", &R::small),
                               field("wide", &R::wide), field("note", &R::note), field("tags", &R::tags),
                               field("inner", &R::inner), field("raw", &R::raw));
  }
};

// What a reading gives: the record written back, or the error text.
template <class T>
std::string from_text(std::string_view text) {
  auto r = korvo::json::from_text<T>(text);
  return r ? korvo::json::to_text(*r) : "error: " + r.error();
}

template <class T>
std::string from_value(std::string_view text) {
  // The text is parsed by nlohmann first, so codec errors from values carry no line and column.
  auto r = korvo::json::from_value<T>(nlohmann::json::parse(text));
  return r ? korvo::json::to_text(*r) : "error: " + r.error();
}

struct Row {
  std::string input;
  std::string expected;
};

// raw is kept as a plain JSON value, so its members come back in ascending key order while record
// fields keep declaration order.
const std::string kFull =
    R"({"text":"t","flag":true,"small":1,"wide":-2,"note":null,"tags":["a"],"inner":null,"raw":{"b":1,"a":[null]}})";
const std::string kFullOut =
    R"({"text":"t","flag":true,"small":1,"wide":-2,"note":null,"tags":["a"],"inner":null,"raw":{"a":[null],"b":1}})";

TEST(CodecText, RecordReadingTable) {
  // Positions are those of the last character read when the fault is found: {} reports a missing
  // field at column 2, its closing brace, a wrong scalar type points at the value's end, such as
  // column 12 for the last letter of null, and containers point at their opening.
  const std::vector<Row> rows = {
      {kFull, kFullOut},
      {" \n\t" + kFull + " \r\n", kFullOut},
      // Keys in any order, unknown members skipped whatever they hold, optionals absent.
      {R"({"raw":1,"zz":{"x":[1,2,{"y":null}]},"wide":9223372036854775807,"small":65535,"flag":false,"tags":[],"text":""})",
       R"({"text":"","flag":false,"small":65535,"wide":9223372036854775807,"note":null,"tags":[],"inner":null,"raw":1})"},
      // Array form: one element per field, optional elements may be null.
      {R"(["t",true,1,-2,"n",[],["i",8],{}])",
       R"({"text":"t","flag":true,"small":1,"wide":-2,"note":"n","tags":[],"inner":{"name":"i","port":8},"raw":{}})"},
      {R"(["t",true,1,-2,"n",[],["i",8],{},5])", "error: trailing characters at line 1 column 34"},
      {R"(["t",true,1,-2,"n",[],["i",8],{},])", "error: trailing comma at line 1 column 34"},
      {R"(["t",true])", "error: invalid length 2, expected struct Sample with 8 elements at line 1 column 10"},
      {R"(["t",true,1,-2,"n",[],["i"],{}])", "error: invalid length 1, expected struct Inner with 2 elements at line 1 column 27"},
      {"[]", "error: invalid length 0, expected struct Sample with 8 elements at line 1 column 2"},
      // Missing and duplicate fields.
      {"{}", "error: missing field `text` at line 1 column 2"},
      {R"({"text":"t","flag":true,"small":1,"wide":2,"tags":[]})", "error: missing field `raw` at line 1 column 53"},
      {"{\n  \"text\": \"a\",\n  \"text\": \"b\"\n}", "error: duplicate field `text` at line 3 column 8"},
      {R"({"Text":"t"})", "error: missing field `text` at line 1 column 12"},
      // Wrong types name what they found.
      {R"({"text":null})", "error: invalid type: null, expected a string at line 1 column 12"},
      {R"({"text":true})", "error: invalid type: boolean `true`, expected a string at line 1 column 12"},
      {R"({"text":5})", "error: invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"({"text":-1.5e0})", "error: invalid type: floating point `-1.5`, expected a string at line 1 column 14"},
      {R"({"text":[1]})", "error: invalid type: sequence, expected a string at line 1 column 8"},
      {R"({"text":{}})", "error: invalid type: map, expected a string at line 1 column 8"},
      {R"({"flag":"yes"})", "error: invalid type: string \"yes\", expected a boolean at line 1 column 13"},
      {R"({"tags":"a"})", "error: invalid type: string \"a\", expected a sequence at line 1 column 11"},
      {R"({"tags":null})", "error: invalid type: null, expected a sequence at line 1 column 12"},
      {R"({"inner":"x"})", "error: invalid type: string \"x\", expected struct Inner at line 1 column 12"},
      {R"("x")", "error: invalid type: string \"x\", expected struct Sample at line 1 column 3"},
      {"12", "error: invalid type: integer `12`, expected struct Sample at line 1 column 2"},
      // Integer ranges.
      {R"({"small":65536})", "error: invalid value: integer `65536`, expected u16 at line 1 column 14"},
      {R"({"small":-1})", "error: invalid value: integer `-1`, expected u16 at line 1 column 11"},
      {R"({"small":1.0})", "error: invalid type: floating point `1.0`, expected u16 at line 1 column 12"},
      {R"({"small":1e2})", "error: invalid type: floating point `100.0`, expected u16 at line 1 column 12"},
      {R"({"small":"1"})", "error: invalid type: string \"1\", expected u16 at line 1 column 12"},
      {R"({"wide":9223372036854775808})", "error: invalid value: integer `9223372036854775808`, expected i64 at line 1 column 27"},
      {R"({"wide":-9223372036854775809})", "error: invalid type: floating point `-9.223372036854776e18`, expected i64 at line 1 column 28"},
      {R"({"wide":-0})", "error: invalid type: floating point `-0.0`, expected i64 at line 1 column 10"},
      // After the value only whitespace.
      {kFull + "x", "error: trailing characters at line 1 column 108"},
      {kFull + " {}", "error: trailing characters at line 1 column 109"},
      // Syntax.
      {"", "error: EOF while parsing a value at line 1 column 0"},
      {R"({"text":"a)", "error: EOF while parsing a string at line 1 column 10"},
      {R"({"text" "a"})", "error: expected `:` at line 1 column 9"},
      {R"({"text":"a",})", "error: trailing comma at line 1 column 13"},
      {R"({"text":"a" "flag":true})", "error: expected `,` or `}` at line 1 column 13"},
      {R"({"zz":[1,]})", "error: expected value at line 1 column 10"},
      {R"({"zz":nul})", "error: expected ident at line 1 column 10"},
      {R"({"zz":01})", "error: invalid number at line 1 column 8"},
      {R"({7:1})", "error: key must be a string at line 1 column 2"},
      {"{\"text\":\"a\x01\"}", "error: control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {R"({"text":"\q"})", "error: invalid escape at line 1 column 11"},
      {"{\"text\":\"\xff\"}", "error: invalid unicode code point at line 1 column 11"},
      {R"({"raw":1e999})", "error: number out of range at line 1 column 12"},
      // Skipped members are checked for form only: any number, any bytes in strings.
      {"{\"zz\":[\"\xff\",1e999]," + kFull.substr(1), kFullOut},
      {R"({"zz":"\q"})", "error: invalid escape at line 1 column 9"},
  };
  // Numbers below the i64 range and -0 come back as floating point, so their error is an invalid
  // type rather than an invalid value; skipped members take any number and any string bytes but
  // still reject bad escapes.
  for (const auto& row : rows) EXPECT_EQ(from_text<Sample>(row.input), row.expected) << row.input;
}

TEST(CodecValue, RecordReadingTable) {
  // Duplicate keys collapse to the last value during parsing, and members arrive sorted, so
  // {"text":1,"flag":"x"} reports flag, the smaller key, first.
  const std::vector<Row> rows = {
      {kFull, kFullOut},
      // Too many elements have their own message; too few the same as from text.
      {R"(["t",true,1,-2,"n",[],["i",8],{},5])", "error: invalid length 9, expected fewer elements in array"},
      {R"(["t",true,1,-2,"n",[],["i",8,9],{}])", "error: invalid length 3, expected fewer elements in array"},
      {R"(["t",true])", "error: invalid length 2, expected struct Sample with 8 elements"},
      // A repeated key keeps its last value; members come in ascending key order, so
      // the first fault found is that of the smallest key.
      {R"({"text":1,"text":"b","flag":true,"small":1,"wide":2,"tags":[],"raw":0})",
       R"({"text":"b","flag":true,"small":1,"wide":2,"note":null,"tags":[],"inner":null,"raw":0})"},
      {R"({"text":1,"flag":"x"})", "error: invalid type: string \"x\", expected a boolean"},
      {R"({"wide":"x","flag":true})", "error: invalid type: string \"x\", expected i64"},
      {R"({"flag":true})", "error: missing field `text`"},
      {R"({"small":70000})", "error: invalid value: integer `70000`, expected u16"},
      {R"({"small":-3})", "error: invalid value: integer `-3`, expected u16"},
      {R"({"small":2.5})", "error: invalid type: floating point `2.5`, expected u16"},
      {"null", "error: invalid type: null, expected struct Sample"},
      {"false", "error: invalid type: boolean `false`, expected struct Sample"},
  };
  for (const auto& row : rows) EXPECT_EQ(from_value<Sample>(row.input), row.expected) << row.input;
}

// Targets that are not records give the same type error texts.
TEST(CodecValue, SingleTypedValues) {
  auto text = korvo::json::from_value<std::string>(nlohmann::json());
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "invalid type: null, expected a string");
  auto flag = korvo::json::from_value<bool>(nlohmann::json("true"));
  ASSERT_FALSE(flag);
  EXPECT_EQ(flag.error(), "invalid type: string \"true\", expected a boolean");
  // The first element is complete but the second lacks name, so the whole list fails with that
  // field's error.
  auto list = korvo::json::from_value<std::vector<Inner>>(nlohmann::json::parse(R"([{"name":"a"},{"port":1}])"));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error(), "missing field `name`");
  // The largest u32 value reads back unchanged.
  EXPECT_EQ(korvo::json::from_value<std::uint32_t>(nlohmann::json(4294967295u)).value(), 4294967295u);
}

TEST(CodecText, RecursionLimit) {
  // nested(3) gives [[[]]].
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(korvo::json::from_text<nlohmann::json>(nested(127)));
  // The reader allows 127 levels; the 128th opening bracket fails at its own column.
  EXPECT_EQ(korvo::json::from_text<nlohmann::json>(nested(128)).error(),
            "recursion limit exceeded at line 1 column 128");
  // Skipped members count as well: the record is one level, the member's value 127 more.
  EXPECT_EQ(from_text<Inner>(R"({"x":)" + nested(127) + "}"),
            "error: recursion limit exceeded at line 1 column 132");
  // 126 brackets plus the record stay at 127 levels, so the member is skipped and name is read.
  EXPECT_EQ(from_text<Inner>(R"({"x":)" + nested(126) + R"(,"name":"n"})"), R"({"name":"n","port":null})");
}

TEST(CodecWrite, EscapesExactlyTheRequiredCharacters) {
  std::string all;
  for (int c = 1; c < 0x20; ++c) all += static_cast<char>(c);
  EXPECT_EQ(korvo::json::to_text(std::string("\"\\/\x7f é ✓") + std::string(1, '\0')),
            "\"\\\"\\\\/\x7f é ✓\\u0000\"");
  EXPECT_EQ(korvo::json::to_text(all),
            "\"\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
            "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c"
            "\\u001d\\u001e\\u001f\"");
  // Escapes read back to the same text.
  EXPECT_EQ(korvo::json::from_text<std::string>(korvo::json::to_text(all)).value(), all);
  EXPECT_EQ(korvo::json::from_text<std::string>(R"("\u00e9\ud83d\ude00\/")").value(), "é😀/");
}

TEST(CodecWrite, Values) {
  // Doubles follow format_double: whole values below 1e16 keep a .0, larger or tiny ones switch to
  // exponent form, and object keys come out sorted.
  const std::vector<std::pair<nlohmann::json, std::string>> rows = {
      {nlohmann::json::parse(R"({"b":[1,-2,1.5,true,null],"a":{"x":"y"}})"), R"({"a":{"x":"y"},"b":[1,-2,1.5,true,null]})"},
      {nlohmann::json(1e20), "1e20"},
      {nlohmann::json(1.0), "1.0"},
      {nlohmann::json(0.0001), "0.0001"},
      {nlohmann::json(1e-7), "1e-7"},
      {nlohmann::json(123456.789), "123456.789"},
      {nlohmann::json(1e15), "1000000000000000.0"},
      {nlohmann::json(1.5e16), "1.5e16"},
      {nlohmann::json(std::vector<int>{}), "[]"},
  };
  for (const auto& [value, expected] : rows) EXPECT_EQ(korvo::json::to_text(value), expected) << expected;
}

TEST(DebugText, Renderings) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"null", "Null"},
      {"true", "Bool(true)"},
      {"-5", "Number(-5)"},
      {"2.5", "Number(2.5)"},
      {R"("a\"b\\c\nd\u0001")", R"(String("a\"b\\c\nd\u{1}"))"},
      {"[]", "Array []"},
      {R"({"id":"a"})", R"(Object {"id": String("a")})"},
      {R"({"z":[1,{}],"a":null})", R"(Object {"a": Null, "z": Array [Number(1), Object {}]})"},
  };
  for (const auto& [json, expected] : rows) EXPECT_EQ(korvo::json::debug_text(nlohmann::json::parse(json)), expected);
  EXPECT_EQ(korvo::json::debug_text(std::vector<std::string>{}), "[]");
  EXPECT_EQ(korvo::json::debug_text(std::vector<std::string>{"8.0", "say \"hi\""}), R"(["8.0", "say \"hi\""])");
}

TEST(CodecText, ReaderContinuesAfterAValue) {
  // read takes only the first value; the test expects peek to then report the comma past the
  // space, leaving the rest unread.
  korvo::json::TextReader reader(R"( [1, 2] , "x")");
  std::vector<std::uint8_t> numbers;
  ASSERT_TRUE(korvo::json::read(reader, numbers));
  EXPECT_EQ(numbers, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(reader.peek(), ',');
}

}  // namespace
