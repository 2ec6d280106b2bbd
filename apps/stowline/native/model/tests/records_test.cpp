/*
 * Tests the JSON readers and writers for ExtensionPackageInfo, ExtensionInformation,
 * ExtensionRefreshResult with its ExtensionError list, and RepositoryConfig. Each record is read
 * either from an already parsed value or from raw text through a TextReader. Both accept an object
 * keyed by field name or an array holding every field in declaration order. Unknown keys are
 * ignored and absent optional fields become null. Wrong types, missing required keys and wrong
 * array lengths become errors whose exact text the tables fix, and errors from raw text also carry
 * a line and column.
 */
#include "model/records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stowline {
namespace {

// Keeping both the input and the expectation as text lets one string comparison cover successes
// and failures alike.
struct Row {
  std::string input;
  std::string expected;  // the record written back, or "error: " and the text
};

// Flattens a Result into one comparable text: the record written back as JSON on success, or the
// error text after an "error: " prefix.
template <class T>
std::string shown(const korvo::Result<T>& r) {
  return r ? korvo::json::to_text(*r) : "error: " + r.error();
}

// These are the seven members an ExtensionPackageInfo object must have. They are left without
// braces so cases can add keys before or after them.
const std::string kRequired =
    R"("packageName":"p","version":"1","extensionServer":"s","extensionName":"n","installed":true,"baseURL":"u","fileName":"f")";
// The written form always holds all fourteen keys in declaration order, with the seven optional
// ones that were not given written as null.
const std::string kRequiredOut =
    R"({"packageName":"p","version":"1","description":null,"extensionServer":"s","extensionName":"n","installed":true,"baseURL":"u","fileName":"f","size":null,"license":null,"label":null,"depends":null,"attribute":null,"path":null})";
// The array form is fourteen elements in declaration order; null is accepted in the optional
// description slot.
const std::string kFourteen = R"(["p","1",null,"s","n",true,"u","f","10","MIT","L","a,b","root","/x"])";
const std::string kFourteenOut =
    R"({"packageName":"p","version":"1","description":null,"extensionServer":"s","extensionName":"n","installed":true,"baseURL":"u","fileName":"f","size":"10","license":"MIT","label":"L","depends":"a,b","attribute":"root","path":"/x"})";

TEST(ExtensionPackageInfo, FromParsedValue) {
  // Keys must match exactly, so "baseUrl" leaves baseURL missing. An optional size that is present
  // must still be a string. A wrong type is reported before any missing field, as the cases
  // holding only "installed" show.
  const std::vector<Row> rows = {
      {"{" + kRequired + "}", kRequiredOut},
      {R"({"zz":{"a":[1]},"n":3,)" + kRequired + "}", kRequiredOut},
      {"{}", "error: missing field `packageName`"},
      {R"({"packageName":"p","version":"1","extensionServer":"s","extensionName":"n","baseURL":"u","fileName":"f"})",
       "error: missing field `installed`"},
      {"{" + kRequired + R"(,"size":1024})", "error: invalid type: integer `1024`, expected a string"},
      {R"({"installed":"yes"})", "error: invalid type: string \"yes\", expected a boolean"},
      {R"({"installed":null})", "error: invalid type: null, expected a boolean"},
      {R"({"packageName":"p","version":"1","extensionServer":"s","extensionName":"n","installed":true,"baseUrl":"u","fileName":"f"})",
       "error: missing field `baseURL`"},
      {R"({"version":"0",)" + kRequired + "}", kRequiredOut},  // the parsed value kept the last "version"
      {kFourteen, kFourteenOut},
      {R"(["p","1",null,"s","n",true,"u","f","10","MIT","L","a,b","root"])",
       "error: invalid length 13, expected struct ExtensionPackageInfo with 14 elements"},
      {R"(["p","1",null,"s","n",true,"u","f","10","MIT","L","a,b","root","/x",null])",
       "error: invalid length 15, expected fewer elements in array"},
      {R"(["p",null])", "error: invalid type: null, expected a string"},
      {R"("p")", "error: invalid type: string \"p\", expected struct ExtensionPackageInfo"},
  };
  // Errors from an already parsed value carry no line and column, unlike those from the text
  // reader below.
  for (const auto& row : rows)
    EXPECT_EQ(shown(deserialize_extension_package_value(nlohmann::json::parse(row.input))), row.expected) << row.input;
}

TEST(ExtensionPackageInfo, ListFromText) {
  const std::string one = "{" + kRequired + "}";
  // The text reader sees raw characters, so it can report a duplicate key that a parsed value
  // would already have merged. One bad entry fails the whole list.
  const std::vector<Row> rows = {
      {"[]", "[]"},
      {"[" + one + "," + kFourteen + "]", "[" + kRequiredOut + "," + kFourteenOut + "]"},
      {R"([{"version":"1","version":"2"}])", "error: duplicate field `version` at line 1 column 25"},
      {"[" + one + ",\n" + R"({"packageName":"p","version":"1","extensionServer":"s","extensionName":"n","installed":true,"baseURL":"u"})" + ",\n" + one + "]",
       "error: missing field `fileName` at line 2 column 106"},
      {R"([["p","1",null,"s","n",true,"u","f","10","MIT","L","a,b","root","/x",null]])",
       "error: trailing characters at line 1 column 70"},
      {R"([["p","1",null,"s","n",true,"u","f","10","MIT","L","a,b","root","/x",]])",
       "error: trailing comma at line 1 column 70"},
      {"{}", "error: invalid type: map, expected a sequence at line 1 column 0"},
  };
  for (const auto& row : rows) {
    korvo::json::TextReader reader(row.input);
    EXPECT_EQ(shown(deserialize_extension_package_list(reader)), row.expected) << row.input;
  }
}

// Quotes, the backslash and the tab are escaped in the written text, while é and ✓ stay as raw
// UTF-8. Reading that text back gives a record equal to the one written.
TEST(ExtensionPackageInfo, WritesEscapedTextThatReadsBackEqual) {
  ExtensionPackageInfo info;
  info.packageName = "p";
  info.description = "a \"q\" \\ \t é ✓";
  std::string out;
  serialize_extension_package_list({info}, out);
  EXPECT_NE(out.find(R"("description":"a \"q\" \\ \t é ✓")"), std::string::npos) << out;
  korvo::json::TextReader reader(out);
  auto back = deserialize_extension_package_list(reader);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->at(0), info);
  EXPECT_EQ(extension_packages_to_json({}), "[]");
}

// The default flag is written as is_default_extension. The camel-case isDefaultExtension key in
// the second case is ignored as unknown and so gives null.
const std::string kInfoOut =
    R"({"id":"i","name":"n","repository":"r","repotype":"file","vendor":null,"description":null,"activate":"true","lastmodified":null,"is_default_extension":null,"error":null})";

TEST(ExtensionInformation, FromParsedValue) {
  // activate must be a string, not a boolean. The array form has ten elements, with nulls for the
  // optional fields.
  const std::vector<Row> rows = {
      {R"({"id":"i","name":"n","repository":"r","repotype":"file","activate":"true"})", kInfoOut},
      {R"({"id":"i","name":"n","repository":"r","repotype":"file","activate":"true","isDefaultExtension":true})", kInfoOut},
      {R"(["i","n","r","file",null,null,"true",null,null,null])", kInfoOut},
      {R"(["i","n","r","file",null,"d","true","t",false,"e"])",
       R"({"id":"i","name":"n","repository":"r","repotype":"file","vendor":null,"description":"d","activate":"true","lastmodified":"t","is_default_extension":false,"error":"e"})"},
      {R"({"id":"i","name":"n","repository":"r","repotype":"file","activate":true})",
       "error: invalid type: boolean `true`, expected a string"},
      {R"({"id":"i","name":"n","repository":"r","activate":"true"})", "error: missing field `repotype`"},
      {R"({"name":"n","repository":"r","repotype":3,"activate":"true"})",
       "error: invalid type: integer `3`, expected a string"},
      {R"({"id":"i","name":"n","repository":"r","repotype":"f","activate":"true","is_default_extension":"yes"})",
       "error: invalid type: string \"yes\", expected a boolean"},
      {R"(["i","n","r","file",null,null,"true",null,null])",
       "error: invalid length 9, expected struct ExtensionInformation with 10 elements"},
      {R"(["i","n","r","file",null,null,"true",null,null,null,null])",
       "error: invalid length 11, expected fewer elements in array"},
      {R"("x")", "error: invalid type: string \"x\", expected struct ExtensionInformation"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(shown(deserialize_extension_info_value(nlohmann::json::parse(row.input))), row.expected) << row.input;
  EXPECT_EQ(extension_infos_to_json({}), "[]");
}

TEST(ExtensionRefreshResult, FromText) {
  const std::string pkg = "{" + kRequired + "}";
  // The whole text must be one value, and a final newline is allowed. Key order does not matter
  // and unknown keys such as "message" are skipped. loaded and errors are both required and must
  // be arrays. Each ExtensionError may also be an array of id, name and error, and a fourth
  // element there counts as trailing characters.
  const std::vector<Row> rows = {
      {R"({"loaded":[],"errors":[]})", R"({"loaded":[],"errors":[]})"},
      {R"({"message":"done","errors":[{"id":"a","name":"b","error":"c"}],"loaded":[)" + pkg + "]}\n",
       R"({"loaded":[)" + kRequiredOut + R"(],"errors":[{"id":"a","name":"b","error":"c"}]})"},
      {R"([[],[["a","b","c"]]])", R"({"loaded":[],"errors":[{"id":"a","name":"b","error":"c"}]})"},
      {R"({"loaded":[]})", "error: missing field `errors` at line 1 column 13"},
      {R"({"loaded":[],"errors":null})", "error: invalid type: null, expected a sequence at line 1 column 26"},
      {R"({"loaded":[],"errors":[{"id":"a","name":"b"}]})", "error: missing field `error` at line 1 column 44"},
      {R"({"loaded":[],"loaded":[]})", "error: duplicate field `loaded` at line 1 column 21"},
      {R"({"loaded":[],"errors":[]} x)", "error: trailing characters at line 1 column 27"},
      {R"([[],[],[]])", "error: trailing characters at line 1 column 8"},
      {R"([[],[],])", "error: trailing comma at line 1 column 8"},
      {R"([[]])", "error: invalid length 1, expected struct ExtensionRefreshResult with 2 elements at line 1 column 4"},
      {R"({"loaded":[],"errors":[1]})", "error: invalid type: integer `1`, expected struct ExtensionError at line 1 column 24"},
      {R"({"loaded":[],"errors":[["a","b"]]})",
       "error: invalid length 2, expected struct ExtensionError with 3 elements at line 1 column 32"},
      {R"({"loaded":[],"errors":[["a","b","c","d"]]})", "error: trailing characters at line 1 column 37"},
      {R"({"loaded":[1],"errors":[]})",
       "error: invalid type: integer `1`, expected struct ExtensionPackageInfo at line 1 column 12"},
      {"true", "error: invalid type: boolean `true`, expected struct ExtensionRefreshResult at line 1 column 4"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(shown(parse_extension_refresh_result(row.input)), row.expected) << row.input;
}

const std::string kRepoOut =
    R"({"korvo_repository_url":"k","tv_repository_url":"t","iot_repository_url":"i","last_updated":null,"is_valid":true})";

TEST(RepositoryConfig, FromParsedValue) {
  // Keys match case-sensitively, so "Is_Valid" and "korvo_Repository_url" are ignored as unknown
  // even with wrong-typed values. last_updated is the only optional field, and empty URL strings
  // are accepted.
  const std::vector<Row> rows = {
      {R"({"korvo_repository_url":"k","tv_repository_url":"t","iot_repository_url":"i","is_valid":true})", kRepoOut},
      {R"({"korvo_repository_url":"k","tv_repository_url":"t","iot_repository_url":"i","last_updated":null,"is_valid":true,"Is_Valid":false,"korvo_Repository_url":1})",
       kRepoOut},
      {R"(["k","t","i",null,true])", kRepoOut},
      {R"({"korvo_repository_url":"","tv_repository_url":"","iot_repository_url":"","last_updated":"2026-01-02T03:04:05Z","is_valid":false})",
       R"({"korvo_repository_url":"","tv_repository_url":"","iot_repository_url":"","last_updated":"2026-01-02T03:04:05Z","is_valid":false})"},
      {R"({"korvoRepositoryUrl":"k","tvRepositoryUrl":"t","iotRepositoryUrl":"i","is_valid":true})",
       "error: missing field `korvo_repository_url`"},
      {"{}", "error: missing field `korvo_repository_url`"},
      {R"({"korvo_repository_url":"k","tv_repository_url":"t","iot_repository_url":"i","is_valid":"true"})",
       "error: invalid type: string \"true\", expected a boolean"},
      {R"({"korvo_repository_url":5})", "error: invalid type: integer `5`, expected a string"},
      {R"({"korvo_repository_url":null})", "error: invalid type: null, expected a string"},
      {R"({"korvo_repository_url":"k","iot_repository_url":"i","is_valid":1})",
       "error: invalid type: integer `1`, expected a boolean"},
      {R"(["k","t","i",null])", "error: invalid length 4, expected struct RepositoryConfig with 5 elements"},
      {R"(["k","t","i",null,true,1])", "error: invalid length 6, expected fewer elements in array"},
      {"42", "error: invalid type: integer `42`, expected struct RepositoryConfig"},
  };
  // from_value is called directly here, and it gives the same error texts as the named readers.
  for (const auto& row : rows)
    EXPECT_EQ(shown(korvo::json::from_value<RepositoryConfig>(nlohmann::json::parse(row.input))), row.expected)
        << row.input;
}

// All five keys are written in declaration order, with last_updated given as a string.
TEST(RepositoryConfig, WritesAllFiveKeysInOrder) {
  RepositoryConfig config{"k", "t", "i", "2026-01-02T03:04:05Z", true};
  EXPECT_EQ(serialize_repository_config(config),
            R"({"korvo_repository_url":"k","tv_repository_url":"t","iot_repository_url":"i","last_updated":"2026-01-02T03:04:05Z","is_valid":true})");
}

}  // namespace
}  // namespace stowline
